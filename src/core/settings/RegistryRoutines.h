#pragma once
// TRegistryRoutines: typed read and write of the program's settings with defaults, over the
// settings store (platform/SettingsStore.h, which says how key paths map onto the file).
//
// All operations are static: the data model and the main window call them before the one
// instance `RegistryRoutines` exists. Nothing here reaches the user; reads fall back to their
// default and writes are skipped. Callers that care learn what happened through the optional
// result: only Done means the stored value was read (or the value written).
//
// Typed operations share one form: (Section, Name, WriteIfMissing, Mode, value). Mode 0 writes,
// mode 1 reads, any other mode does nothing. A read of a missing value gives the default (and
// writes it when WriteIfMissing); a read of a value stored with another kind gives the default,
// writes the default in its place and reports WrongKind (text reads write nothing).
#include <QString>
#include <QStringView>

#include <cstdint>

enum class TRegistryResult {
    Done,      // the stored value was read, or the value was written
    Defaulted, // section or value missing: the default was given (and written if asked)
    WrongKind, // stored with another kind: the default was given
    Failed,    // the settings file could not be read or written
    Ignored,   // a mode other than 0 or 1, or a write skipped because the section is missing
};

enum TRegistryMode : uint8_t { RegWrite = 0, RegRead = 1 };

// The predefined roots of raw access. Only the current user's program key exists here; every
// other path answers as a key that cannot be opened.
enum class TRegistryRoot { CurrentUser, LocalMachine };

class TRegistryRoutines
{
public:
    static void ReadWriteString(QStringView section, QStringView name, bool writeIfMissing,
                                uint8_t mode, QString &value, TRegistryResult *result = nullptr);
    static bool ReadWriteBool(QStringView section, QStringView name, bool writeIfMissing,
                              uint8_t mode, bool value, TRegistryResult *result = nullptr);
    static double ReadWriteFloat(QStringView section, QStringView name, bool writeIfMissing,
                                 uint8_t mode, double value, TRegistryResult *result = nullptr);
    static int32_t ReadWriteInteger(QStringView section, QStringView name, bool writeIfMissing,
                                    uint8_t mode, int32_t value, TRegistryResult *result = nullptr);

    // True when Path cannot be opened under Root.
    static bool KeyMissing(TRegistryRoot root, QStringView path);
    static bool DeleteSection(QStringView section);
    static bool DeleteValue(QStringView section, QStringView name);
    // Raw access below Root. Under CurrentUser, paths inside "\Software\Halvern\<title>" reach
    // the program's settings. Mode 1 reads a text value into Data, or a binary one as one
    // character per byte with Size set to its length; any other mode writes Data as text when
    // the existing value is text. A value of another kind leaves Data unchanged and answers
    // true; false when the key cannot be opened or the access fails.
    static bool AccessValue(TRegistryRoot root, QStringView path, uint8_t mode, int &size,
                            QString &data, QStringView name);

    // "\Software\Halvern\<application title>", the key all sections hang below.
    static QString ProgramKey();
};

// Created by the COM-port window; the operations need no instance.
extern TRegistryRoutines *RegistryRoutines;
