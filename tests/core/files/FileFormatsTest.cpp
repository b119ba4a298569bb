// The file-format table: the dialogs' filters of every edition, the kind each extension is read
// as, and which formats a second launch may hand over.
#include <gtest/gtest.h>

#include "core/files/FileFormats.h"
#include "platform/Translations.h"

// An edition's LoggedDataExtensions order fixes its filter order: editions 1 and 2 put .tkn first.
// Open filters pair each description with its pattern, joined by "|". The third argument true
// gives descriptions only, joined by ";;".
TEST(FileFormats, FiltersOfEveryEditionListTheirFormatsInTheirWording)
{
    const struct {
        int edition;
        const char *open;
        const char *notepad;
    } cases[] = {
        {0, "DAXO Data Files (*.kvo)|*.kvo|DAXO Mini Binary Files (*.tkn)|*.tkn",
         "DAXO Data Files (*.kvo);;DAXO Mini Binary Files (*.tkn);;Circuit files (*.cir)"},
        {1, "Tarvik Binary Files (*.tkn)|*.tkn|DAXO Data Files (*.kvo)|*.kvo",
         "Tarvik Binary Files (*.tkn);;DAXO Data Files (*.kvo);;Circuit files (*.cir)"},
        {2, "Tarvik Binary Files (*.tkn)|*.tkn|DAXO Data Files (*.kvo)|*.kvo",
         "Tarvik Binary Files (*.tkn);;DAXO Data Files (*.kvo);;Circuit files (*.cir)"},
        {3, "Data Files (*.kvo)|*.kvo|Binary Files (*.tkn)|*.tkn",
         "Data Files (*.kvo);;Binary Files (*.tkn);;Circuit files (*.cir)"},
        {4, "DAXO Data Files (*.kvo)|*.kvo|DAXO Mini Binary Files (*.tkn)|*.tkn",
         "DAXO Data Files (*.kvo);;DAXO Mini Binary Files (*.tkn);;Circuit files (*.cir)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edition);
        std::vector<const char *> formats = LoggedDataExtensions(c.edition);
        EXPECT_EQ(FileFilter(formats, c.edition), QString::fromLatin1(c.open));
        // Added after the edition's own formats, so "Circuit files (*.cir)" always ends the
        // notepad filter.
        formats.push_back(".cir");
        EXPECT_EQ(FileFilter(formats, c.edition, true), QString::fromLatin1(c.notepad));
    }
    // The filter keeps the order of the list it is given, so .cir sits between .kvo and .csv here.
    EXPECT_EQ(FileFilter({".kvo", ".cir", ".csv"}, 3),
              "Data Files (*.kvo)|*.kvo|Circuit files (*.cir)|*.cir|Comma delimited (*.csv)|*.csv");
    // An extension the table does not know adds nothing to a filter.
    EXPECT_EQ(FileFilter({".exe", ".csv"}, 0), "Comma delimited (*.csv)|*.csv");
}

TEST(FileFormats, FiltersNameTheirTypesInTheInterfaceLanguage)
{
    // The patterns stay as they are: the type a save dialog's user picks is known by them.
    const struct {
        int language;
        int edition;
        std::vector<const char *> formats;
        const char *filter;
    } cases[] = {
        {LanguageFrench,
         0,
         {".kvo", ".tkn"},
         "Fichiers de données DAXO (*.kvo)|*.kvo|Fichiers binaires DAXO Mini (*.tkn)|*.tkn"},
        {LanguageGerman,
         1,
         {".tkn", ".kvo", ".cir", ".csv"},
         "Tarvik-Binärdateien (*.tkn)|*.tkn|DAXO-Datendateien (*.kvo)|*.kvo|"
         "Streckendateien (*.cir)|*.cir|Kommagetrennt (*.csv)|*.csv"},
        {LanguageItalian,
         3,
         {".kvo", ".tkn", ".txt"},
         "File dati (*.kvo)|*.kvo|File binari (*.tkn)|*.tkn|File di testo (*.txt)|*.txt"},
        {LanguageEnglish,
         0,
         {".kvo", ".cir", ".csv"},
         "DAXO Data Files (*.kvo)|*.kvo|Circuit files (*.cir)|*.cir|"
         "Comma delimited (*.csv)|*.csv"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        SetLanguage(c.language);
        EXPECT_EQ(FileFilter(c.formats, c.edition).toStdString(), c.filter);
    }
    // The language is global state, so English is restored for the tests that follow.
    SetLanguage(LanguageEnglish);
}

// The extension is matched in any case, so "RUN.TKN" and "track.Cir" are found. A .spl file is
// read and written by the GraphLines codec yet counted as the Kvo kind. A .csv has no reader but a
// Text writer.
TEST(FileFormats, ExtensionsChooseReaderWriterAndKindInAnyCase)
{
    using kvo::TFileKind;
    const struct {
        const char *name;
        TFileKind kind;
        TFormatCodec reader, writer;
    } cases[] = {
        {"/data/run.kvo", TFileKind::Kvo, TFormatCodec::Text, TFormatCodec::Text},
        {"RUN.TKN", TFileKind::Tkn, TFormatCodec::Tarvik, TFormatCodec::Tarvik},
        {"track.Cir", TFileKind::Cir, TFormatCodec::Text, TFormatCodec::Text},
        {"export.csv", TFileKind::Csv, TFormatCodec::None, TFormatCodec::Text},
        {"lines.spl", TFileKind::Kvo, TFormatCodec::GraphLines, TFormatCodec::GraphLines},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TFileFormat *format = FileFormatOf(QString::fromLatin1(c.name));
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->Reader, c.reader);
        EXPECT_EQ(format->Writer, c.writer);
        EXPECT_EQ(kvo::FileKindOf(QString::fromLatin1(c.name)), c.kind);
    }
    // Without a known extension a file is read as the text format, and nothing is handed over.
    for (const char *name : {"run", "run.dat", "/a.tkn/b", ""}) {
        EXPECT_EQ(FileFormatOf(QString::fromLatin1(name)), nullptr) << name;
        EXPECT_EQ(kvo::FileKindOf(QString::fromLatin1(name)), TFileKind::Kvo) << name;
        EXPECT_EQ(HandOverKindOf(QString::fromLatin1(name)), THandOverKind::Ignored) << name;
    }
}
