#pragma once
// The five preset tests of the report window's navigator: each loads either its built-in test
// template or a test file the user bound to it, with a caption and an icon of its own kept under
// "\Report Generator\Default Tests\<n>". TPresetTests holds the bindings; the window shows them.
#include <QDialog>
#include <QIcon>
#include <QString>

#include <array>

// The name a test file goes by in captions: without its folder, and without its extension when
// that has a test file's form (a dot and three characters); any other name whole, as batch lists
// and "Add Test" take files of any name.
QString TestFileCaption(const QString &fileName);

struct TPresetTest {
    QString Caption;
    int Icon = 0;     // index of the navigator picture; -1 none
    QString FileName; // the bound test file; empty: the built-in test
};

class TPresetTests
{
public:
    static constexpr int Count = 5;
    // Item names, default caption ids, default icons and built-in template names, preset 1..5.
    static const char *ItemName(int n);
    static QString DefaultCaption(int n);
    static int DefaultIcon(int n);
    static QString BuiltInFile(int n);

    // Reads the bindings. With `forgetMissing` (the window being made) a binding whose file is
    // gone is forgotten, its settings deleted; a later read keeps it, so that a click can tell
    // the user the file went missing rather than run another test in its place.
    void Load(bool forgetMissing);
    TPresetTest &Preset(int n) { return FPresets[static_cast<size_t>(n - 1)]; }
    void SetIcon(int n, int icon);
    // Binds the test file; the caption becomes its name without folder and extension.
    void Bind(int n, const QString &fileName);
    void ReturnToDefault(int n);

    // The navigator pictures of the preset tests (indexes 27..31).
    static QIcon Picture(int icon);

private:
    std::array<TPresetTest, Count> FPresets;
};

// The "Select icon" dialog: five picture buttons; the result is the picture's index.
class TRepGenSelectIcon : public QDialog
{
    Q_OBJECT
public:
    explicit TRepGenSelectIcon(QWidget *parent = nullptr);
};
