/*
 * These tests drive TRegistryRoutines' typed read and write calls against the settings file behind
 * SettingsStore, then check both what the calls return and what lands in the store through
 * SettingsStore::Read, ValueNames and SectionExists. Each call takes a section path, a value name,
 * a create flag, a mode, a default or value, and an optional TRegistryResult out parameter, and
 * the tests pin which result each path reports: Done, Defaulted, Ignored, WrongKind or Failed.
 * Every test starts with no file, because the fixture removes it first. Later tests cover name
 * escaping, letter case in section and value names, hand-edited notation, deletion, raw access by
 * root and key, the file name, and an unwritable file.
 */
#include "core/settings/RegistryRoutines.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <limits>

#include "platform/SettingsStore.h"

namespace
{

// Fixture that gives each test an empty store, so no test sees values another one wrote; the title
// test and the unwritable-file test undo their own changes at their end.
class Registry : public ::testing::Test
{
protected:
    // SetUp runs before each TEST_F and removes the file at the current FilePath; if there is no
    // file, the remove simply fails and nothing else happens.
    void SetUp() override { QFile::remove(SettingsStore::FilePath()); }
};

// On an empty store, a read with create set returns the default, reports Defaulted and writes that
// default back in the kind its reader uses: a bool as Integer, a float as 8 bytes of Binary, an
// integer as Integer and a string as Text.
TEST_F(Registry, FirstStartCreatesEachValueWithItsDefaultAndKind)
{
    TRegistryResult result;
    EXPECT_FALSE(TRegistryRoutines::ReadWriteBool(u"\\Options", u"IMU Debug", true, RegRead, false,
                                                  &result));
    EXPECT_EQ(result, TRegistryResult::Defaulted);
    EXPECT_EQ(TRegistryRoutines::ReadWriteFloat(u"\\Options\\Radius of Turn", u"Max Turn Radius",
                                                true, RegRead, 1000.0, &result),
              1000.0);
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegRead, 1), 1);
    QString text = "M1";
    TRegistryRoutines::ReadWriteString(u"\\Memory Stores\\M1", u"Name", true, RegRead, text);

    // The store is asked directly, bypassing the routines, so the test sees the kind that was
    // chosen when the value was created.
    const TSettingValue flag = SettingsStore::Read(u"\\Options", u"IMU Debug");
    EXPECT_EQ(flag.Kind, TSettingKind::Integer);
    EXPECT_EQ(flag.Integer, 0);
    const TSettingValue radius =
        SettingsStore::Read(u"\\Options\\Radius of Turn", u"Max Turn Radius");
    ASSERT_EQ(radius.Kind, TSettingKind::Binary);
    ASSERT_EQ(radius.Binary.size(), 8);
    // memcpy puts the 8 stored bytes back into a double, so the check compares the exact bits
    // written rather than any text form.
    double stored;
    std::memcpy(&stored, radius.Binary.constData(), 8);
    EXPECT_EQ(stored, 1000.0);
    EXPECT_EQ(SettingsStore::Read(u"\\Memory Stores\\M1", u"Name").Text, "M1");

    // Read again: now the stored values answer, and report success.
    EXPECT_EQ(TRegistryRoutines::ReadWriteFloat(u"\\Options\\Radius of Turn", u"Max Turn Radius",
                                                true, RegRead, 5.0, &result),
              1000.0);
    // This read passes 5.0 as its default but gets the stored 1000.0 and Done, so the default only
    // counts when the value is absent.
    EXPECT_EQ(result, TRegistryResult::Done);
}

// Floats include 1e300, 0.1 and the smallest denormal, so exact equality shows a double survives
// the store bit for bit; integers cover both ends of int32.
TEST_F(Registry, ValuesRoundTripInEveryKind)
{
    const double floats[] = {0.0, -1.5, 1e300, 0.1, std::numeric_limits<double>::denorm_min()};
    for (double f : floats) {
        TRegistryRoutines::ReadWriteFloat(u"\\K", u"F", true, RegWrite, f);
        EXPECT_EQ(TRegistryRoutines::ReadWriteFloat(u"\\K", u"F", false, RegRead, 7.0), f);
    }
    // The lowest int32 is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in an int, so negating it would not give an int.
    for (int32_t i : {0, -1, 2147483647, -2147483647 - 1}) {
        TRegistryRoutines::ReadWriteInteger(u"\\K", u"I", true, RegWrite, i);
        EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\K", u"I", false, RegRead, 7), i);
    }
    // Texts that look like the kind markers of the file must come back as text.
    for (QString t :
         {QString(), QString("plain"), QString("dword:00000001"), QString("hex:01,02"),
          QString("sz:x"), QString("@at"), QString::fromUtf8("n\xC5\x93uds; a=b, \"q\"")}) {
        // ReadWriteString takes its QString by reference, so the loop hands it a copy and keeps t
        // intact for the comparison.
        QString write = t;
        TRegistryRoutines::ReadWriteString(u"\\K", u"S", true, RegWrite, write);
        // Presetting "default" makes a read that left the string untouched fail for every t, the
        // empty one included.
        QString read = "default";
        TRegistryResult result;
        TRegistryRoutines::ReadWriteString(u"\\K", u"S", false, RegRead, read, &result);
        EXPECT_EQ(result, TRegistryResult::Done) << t.toStdString();
        EXPECT_EQ(read, t);
    }
    // Any non-zero integer reads as true.
    TRegistryRoutines::ReadWriteInteger(u"\\K", u"B", true, RegWrite, 5);
    // The integer 5 was written, and the bool reader turns any non-zero integer into true.
    EXPECT_TRUE(TRegistryRoutines::ReadWriteBool(u"\\K", u"B", false, RegRead, false));
}

// The registry takes any character but the backslash in a value name and a slash in a key
// name; the file underneath splits at '/', which must not make such values unreadable or let
// two different names meet.
TEST_F(Registry, NamesWithSlashesAndPercentSignsStayDistinct)
{
    // The file writes a space as %20, as the hand-edited test shows, so these names check that the
    // escaping round-trips: "km/h" must stay apart from "km%2Fh", and a lone "%" or "%2" must come
    // back as typed.
    const QString names[] = {"km/h", "km%2Fh", "50%", "a/b/c", "/", "%", "%2", "x - 10"};
    // The names get the values 1 to 8 in order; the read loop resets the counter so that it
    // expects the same sequence.
    int value = 0;
    for (const QString &name : names)
        TRegistryRoutines::ReadWriteInteger(u"\\Units", name, true, RegWrite, ++value);
    value = 0;
    for (const QString &name : names) {
        TRegistryResult result;
        EXPECT_EQ(
            TRegistryRoutines::ReadWriteInteger(u"\\Units", name, false, RegRead, -1, &result),
            ++value)
            << name.toStdString();
        EXPECT_EQ(result, TRegistryResult::Done) << name.toStdString();
    }
    // ValueNames must return the names as they were given, with no escapes; both lists are sorted
    // because only their contents are compared, not their order.
    QStringList listed = SettingsStore::ValueNames(u"\\Units");
    QStringList expected(std::begin(names), std::end(names));
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    // "a/b/c" is one value in \Units, and the slash must not produce a subsection.
    EXPECT_FALSE(SettingsStore::SectionExists(u"\\Units\\a"));

    // A backslash separates sections, so "Speed km\h" is section "h" below "Speed km", while
    // "Speed km/h" is a single section; the read in other letter case must still find the slash
    // section and its 7.
    TRegistryRoutines::ReadWriteInteger(u"\\Live Data\\Speed km/h", u"Top", true, RegWrite, 7);
    TRegistryRoutines::ReadWriteInteger(u"\\Live Data\\Speed km\\h", u"Top", true, RegWrite, 8);
    EXPECT_EQ(
        TRegistryRoutines::ReadWriteInteger(u"\\live data\\SPEED KM/H", u"Top", false, RegRead, 0),
        7);
    // Deleting "km/h" must leave "km%2Fh" and its 2 in place, just as deleting the slash section
    // must leave the nested one with its 8.
    EXPECT_TRUE(TRegistryRoutines::DeleteValue(u"\\Units", u"km/h"));
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Units", u"km%2Fh", false, RegRead, -1), 2);
    EXPECT_TRUE(TRegistryRoutines::DeleteSection(u"\\Live Data\\Speed km/h"));
    EXPECT_EQ(
        TRegistryRoutines::ReadWriteInteger(u"\\Live Data\\Speed km\\h", u"Top", false, RegRead, 0),
        8);
}

// The file documents its notation so that it can be edited by hand; values written that way,
// without the quotes the program itself puts around commas, must read as their kind and not be
// replaced by the default.
TEST_F(Registry, HandEditedValuesReadAsTheirKind)
{
    // SetUp removed only the file, so the folder is made here before the file is written by hand
    // in the store's notation: a section header without its backslash and a space in a name
    // written as %20.
    QDir().mkpath(QFileInfo(SettingsStore::FilePath()).path());
    QFile file(SettingsStore::FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Options]\n"
               "Deviation%20Heading=hex:00,00,00,00,00,40,8f,40\n"
               "Language=dword:00000002\n"
               "Address=10.0.0.1\n"
               "List=a,b\n");
    file.close();

    TRegistryResult result;
    // Eight hex bytes are the float kind, so they must read as 1000.0 with Done, not as text or as
    // the default.
    EXPECT_EQ(TRegistryRoutines::ReadWriteFloat(u"\\Options", u"Deviation Heading", true, RegRead,
                                                0.0, &result),
              1000.0);
    EXPECT_EQ(result, TRegistryResult::Done);
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegRead, 1), 2);
    // One string serves both text reads; each read overwrites it, and the unquoted comma in "a,b"
    // must not split the value.
    QString text;
    TRegistryRoutines::ReadWriteString(u"\\Options", u"Address", true, RegRead, text);
    EXPECT_EQ(text, "10.0.0.1");
    TRegistryRoutines::ReadWriteString(u"\\Options", u"List", true, RegRead, text);
    EXPECT_EQ(text, "a,b");
}

// A write without create to a missing section is Ignored and makes no section; once a write with
// create has made the section, a write without create may add a new value to it, because the flag
// concerns the section.
TEST_F(Registry, WriteWithoutCreatingSkipsAMissingSection)
{
    TRegistryResult result;
    TRegistryRoutines::ReadWriteInteger(u"\\Never", u"Value", false, RegWrite, 3, &result);
    EXPECT_EQ(result, TRegistryResult::Ignored);
    EXPECT_FALSE(SettingsStore::SectionExists(u"\\Never"));

    TRegistryRoutines::ReadWriteInteger(u"\\Never", u"Value", true, RegWrite, 3, &result);
    EXPECT_EQ(result, TRegistryResult::Done);
    TRegistryRoutines::ReadWriteInteger(u"\\Never", u"Other", false, RegWrite, 4, &result);
    EXPECT_EQ(result, TRegistryResult::Done);
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Never", u"Other", false, RegRead, 0), 4);
}

// A read without create returns the default and must leave the section uncreated, unlike the
// first-start read with create.
TEST_F(Registry, ReadWithoutCreatingLeavesTheStoreAlone)
{
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Version", false, RegRead, 1), 1);
    EXPECT_FALSE(SettingsStore::SectionExists(u"\\Options"));
}

// Modes 2 and 255 are neither RegRead nor RegWrite: the given value comes back unchanged, the
// result is Ignored, and nothing is created even with create set.
TEST_F(Registry, OtherModesDoNothing)
{
    TRegistryResult result;
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Options", u"X", true, 2, 9, &result), 9);
    EXPECT_EQ(result, TRegistryResult::Ignored);
    QString text = "given";
    TRegistryRoutines::ReadWriteString(u"\\Options", u"Y", true, 255, text, &result);
    EXPECT_EQ(result, TRegistryResult::Ignored);
    EXPECT_FALSE(SettingsStore::SectionExists(u"\\Options"));
}

// A value of another kind never reads as success: the default comes back with WrongKind, and
// the numeric kinds put their default in its place.
TEST_F(Registry, WrongKindGivesTheDefaultAndReportsFailure)
{
    // Each case pairs a stored value with the reader that meets it; the value goes straight in
    // through SettingsStore::Write, bypassing the routines.
    struct Case {
        TSettingValue stored;
        const char *reader; // "int", "bool", "float"
    };
    const Case cases[] = {
        {TSettingValue::FromText("12"), "int"},
        {TSettingValue::FromBinary(QByteArray(8, '\0')), "int"},
        {TSettingValue::FromText("1"), "bool"},
        {TSettingValue::FromInteger(1000), "float"},
        {TSettingValue::FromBinary(QByteArray(4, '\1')), "float"}, // binary of another size
        {TSettingValue::FromText("3.5"), "float"},
    };
    for (const Case &c : cases) {
        // Encode puts the stored form into the trace, so a failing case shows which value it was.
        SCOPED_TRACE(std::string(c.reader) + " over " + c.stored.Encode().toStdString());
        ASSERT_TRUE(SettingsStore::Write(u"\\Options", u"Value", c.stored));
        // Result starts as Done, so a call that never set it fails the WrongKind check.
        TRegistryResult result = TRegistryResult::Done;
        const std::string reader = c.reader;
        if (reader == "int") {
            // The integer reader over text or binary returns 42, and afterwards the store holds
            // Integer 42 although create was not set.
            EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Value", false, RegRead,
                                                          42, &result),
                      42);
            EXPECT_EQ(SettingsStore::Read(u"\\Options", u"Value").Integer, 42);
        } else if (reader == "bool") {
            // The bool reader over text returns its default, true, and leaves Integer 1 in the
            // store.
            EXPECT_TRUE(TRegistryRoutines::ReadWriteBool(u"\\Options", u"Value", false, RegRead,
                                                         true, &result));
            EXPECT_EQ(SettingsStore::Read(u"\\Options", u"Value").Integer, 1);
        } else {
            // The float reader returns 2.5 and leaves an 8-byte Binary, even where 4 bytes of
            // another size or an Integer was stored.
            EXPECT_EQ(TRegistryRoutines::ReadWriteFloat(u"\\Options", u"Value", false, RegRead, 2.5,
                                                        &result),
                      2.5);
            EXPECT_EQ(SettingsStore::Read(u"\\Options", u"Value").Binary.size(), 8);
        }
        EXPECT_EQ(result, TRegistryResult::WrongKind);
    }
}

// The string reader differs from the numeric ones: it reports WrongKind but keeps the caller's
// text and leaves the Integer in the store.
TEST_F(Registry, TextReadOfAnotherKindKeepsValueAndStore)
{
    ASSERT_TRUE(SettingsStore::Write(u"\\Options", u"File Type", TSettingValue::FromInteger(3)));
    QString value = ".KVO";
    TRegistryResult result;
    TRegistryRoutines::ReadWriteString(u"\\Options", u"File Type", true, RegRead, value, &result);
    EXPECT_EQ(result, TRegistryResult::WrongKind);
    EXPECT_EQ(value, ".KVO");
    EXPECT_EQ(SettingsStore::Read(u"\\Options", u"File Type").Kind, TSettingKind::Integer);
}

// Sections are found whatever their letter case, so the two spellings in use for the telemetry
// settings reach one section, and trailing backslashes do not matter.
TEST_F(Registry, SectionSpellingsReachOneSection)
{
    // Section names match in any letter case and with a trailing backslash, so a write through one
    // spelling adds to the same section, which ends up with exactly two value names.
    TRegistryRoutines::ReadWriteInteger(u"\\Options\\Internet", u"Port", true, RegWrite, 8080);
    EXPECT_EQ(
        TRegistryRoutines::ReadWriteInteger(u"\\options\\Internet", u"Port", true, RegRead, 0),
        8080);
    EXPECT_EQ(
        TRegistryRoutines::ReadWriteInteger(u"\\OPTIONS\\internet\\", u"Port", true, RegRead, 0),
        8080);
    TRegistryRoutines::ReadWriteInteger(u"\\options\\Internet", u"Type", true, RegWrite, 1);
    EXPECT_EQ(
        TRegistryRoutines::ReadWriteInteger(u"\\Options\\Internet", u"Type", true, RegRead, 0), 1);
    EXPECT_EQ(SettingsStore::ValueNames(u"\\Options\\Internet").size(), 2);
    // A trailing backslash on the write path reaches the same section as the plain path used for
    // the read.
    TRegistryRoutines::ReadWriteFloat(u"\\Options\\", u"Deviation Heading", true, RegWrite, 12.0);
    EXPECT_EQ(
        TRegistryRoutines::ReadWriteFloat(u"\\Options", u"Deviation Heading", false, RegRead, 0.0),
        12.0);
}

// Value names match exactly; a twin in other case counts as missing, and writing the requested
// name replaces the twin, since the two are one value.
TEST_F(Registry, ValueNameInOtherCaseCountsAsMissing)
{
    // Value names match exactly: the read of "Language" with create set ignores the 3 stored as
    // "language", returns 1 as Defaulted and replaces the twin, leaving one name; a later read
    // gets that stored 1, not its own default 4.
    TRegistryRoutines::ReadWriteInteger(u"\\Options", u"language", true, RegWrite, 3);
    TRegistryResult result;
    EXPECT_EQ(
        TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegRead, 1, &result),
        1);
    EXPECT_EQ(result, TRegistryResult::Defaulted);
    EXPECT_EQ(SettingsStore::ValueNames(u"\\Options"), QStringList{"Language"});
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegRead, 4), 1);
}

// DeleteSection returns false for a missing section or the root "\", and otherwise removes the
// section found in any letter case together with its subsections, leaving other sections alone.
TEST_F(Registry, DeleteSectionAndValue)
{
    EXPECT_FALSE(TRegistryRoutines::DeleteSection(u"\\Manual"));
    QString location = "/doc/manual.pdf";
    TRegistryRoutines::ReadWriteString(u"\\Manual", u"Location", true, RegWrite, location);
    TRegistryRoutines::ReadWriteInteger(u"\\Manual\\Sub", u"N", true, RegWrite, 1);
    TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegWrite, 2);
    EXPECT_TRUE(TRegistryRoutines::DeleteSection(u"\\manual"));
    EXPECT_FALSE(SettingsStore::SectionExists(u"\\Manual"));
    EXPECT_FALSE(SettingsStore::SectionExists(u"\\Manual\\Sub"));
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", false, RegRead, 0), 2);
    EXPECT_FALSE(TRegistryRoutines::DeleteSection(u"\\"));

    // DeleteValue returns false for a missing section, for a name that is only a prefix, and for a
    // value already deleted; unlike reads, it matches value names in any letter case.
    EXPECT_FALSE(TRegistryRoutines::DeleteValue(u"\\Missing", u"Language"));
    EXPECT_FALSE(TRegistryRoutines::DeleteValue(u"\\Options", u"Lang"));
    EXPECT_TRUE(TRegistryRoutines::DeleteValue(u"\\Options", u"Language"));
    EXPECT_FALSE(TRegistryRoutines::DeleteValue(u"\\Options", u"Language"));
    // The registry knows one value whatever the case of its name; so does deletion.
    TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Real Time Mode", true, RegWrite, 1);
    TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegWrite, 2);
    EXPECT_TRUE(TRegistryRoutines::DeleteValue(u"\\options", u"real time MODE"));
    EXPECT_EQ(SettingsStore::ValueNames(u"\\Options"), QStringList{"Language"});
}

// KeyMissing reports true for keys outside the program key, under either root; the program's
// Options key counts as missing until a value is written to it.
TEST_F(Registry, RawAccessReachesOnlyTheProgramKey)
{
    EXPECT_TRUE(TRegistryRoutines::KeyMissing(TRegistryRoot::LocalMachine,
                                              u"hardware\\devicemap\\serialcomm"));
    EXPECT_TRUE(TRegistryRoutines::KeyMissing(TRegistryRoot::CurrentUser,
                                              u"\\Control Panel\\International"));
    const QString options = TRegistryRoutines::ProgramKey() + QStringLiteral("\\Options");
    EXPECT_TRUE(TRegistryRoutines::KeyMissing(TRegistryRoot::CurrentUser, options));

    QString text = "Tarvik";
    TRegistryRoutines::ReadWriteString(u"\\Options", u"Name", true, RegWrite, text);
    TRegistryRoutines::ReadWriteFloat(u"\\Options", u"F", true, RegWrite, 1.0);
    TRegistryRoutines::ReadWriteInteger(u"\\Options", u"I", true, RegWrite, 5);
    EXPECT_FALSE(TRegistryRoutines::KeyMissing(TRegistryRoot::CurrentUser, options));

    // Size starts at -1, so the later check shows AccessValue set it to the stored length.
    int size = -1;
    QString data;
    EXPECT_TRUE(TRegistryRoutines::AccessValue(TRegistryRoot::CurrentUser, options, RegRead, size,
                                               data, u"Name"));
    EXPECT_EQ(data, "Tarvik");
    // A float comes back as 8 characters, one per stored byte, with size set to 8; one character
    // is checked against its expected byte value.
    EXPECT_TRUE(TRegistryRoutines::AccessValue(TRegistryRoot::CurrentUser, options, RegRead, size,
                                               data, u"F"));
    EXPECT_EQ(size, 8);
    EXPECT_EQ(data.size(), 8);
    EXPECT_EQ(data.at(6).unicode(), 0xF0);
    // Another kind leaves Data alone and still answers true, in both directions.
    data = "kept";
    EXPECT_TRUE(TRegistryRoutines::AccessValue(TRegistryRoot::CurrentUser, options, RegRead, size,
                                               data, u"I"));
    EXPECT_EQ(data, "kept");
    EXPECT_TRUE(TRegistryRoutines::AccessValue(TRegistryRoot::CurrentUser, options, RegWrite, size,
                                               data, u"I"));
    EXPECT_EQ(SettingsStore::Read(u"\\Options", u"I").Integer, 5);
    // A write to a text value replaces it in the store; a missing value, or the same path under
    // LocalMachine, returns false.
    data = "Veloran";
    EXPECT_TRUE(TRegistryRoutines::AccessValue(TRegistryRoot::CurrentUser, options, RegWrite, size,
                                               data, u"Name"));
    EXPECT_EQ(SettingsStore::Read(u"\\Options", u"Name").Text, "Veloran");
    EXPECT_FALSE(TRegistryRoutines::AccessValue(TRegistryRoot::CurrentUser, options, RegRead, size,
                                                data, u"Missing"));
    EXPECT_FALSE(TRegistryRoutines::AccessValue(TRegistryRoot::LocalMachine, options, RegRead, size,
                                                data, u"Name"));
}

// The application title sets both the file name in the company folder and ProgramKey; after the
// write the file exists there, and with an empty title a different file is used, in which Language
// is absent, so the read returns its default 1.
TEST_F(Registry, TheFileIsNamedAfterTheApplicationTitle)
{
    SettingsStore::SetApplicationTitle("Tarvik Tools");
    EXPECT_TRUE(SettingsStore::FilePath().endsWith("/Halvern/Tarvik Tools.ini"));
    EXPECT_EQ(TRegistryRoutines::ProgramKey(), "\\Software\\Halvern\\Tarvik Tools");
    TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegWrite, 3);
    EXPECT_TRUE(QFile::exists(SettingsStore::FilePath()));
    SettingsStore::SetApplicationTitle(QString());
    EXPECT_EQ(TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", false, RegRead, 1), 1);
}

// With a folder at the file's path, reads with create, string reads and writes all report Failed;
// reads return the default and leave the caller's text as it was.
TEST_F(Registry, AnUnwritableFileReportsFailureAndKeepsDefaults)
{
    // A folder where the file should be makes the file unwritable and unreadable.
    QDir().mkpath(SettingsStore::FilePath());
    TRegistryResult result;
    EXPECT_EQ(
        TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegRead, 1, &result),
        1);
    EXPECT_EQ(result, TRegistryResult::Failed);
    QString text = "given";
    TRegistryRoutines::ReadWriteString(u"\\Options", u"Name", true, RegRead, text, &result);
    EXPECT_EQ(result, TRegistryResult::Failed);
    EXPECT_EQ(text, "given");
    TRegistryRoutines::ReadWriteInteger(u"\\Options", u"Language", true, RegWrite, 2, &result);
    EXPECT_EQ(result, TRegistryResult::Failed);
    // The folder is removed here, since SetUp's QFile::remove would not remove a folder, and it
    // would break the tests that follow.
    QDir().rmdir(SettingsStore::FilePath());
}

} // namespace
