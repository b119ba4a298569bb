/*
 * Checks how DrawnColour turns stored colour values into colours, using a fixture that swaps the
 * application palette in its constructor and restores the saved one in its destructor.
 */
#include <gtest/gtest.h>

#include "platform/widgets/ThemeColours.h"

#include <QGuiApplication>

namespace
{

// A palette whose roles all differ, so a colour resolved through the wrong role shows; the
// application's own palette comes back afterwards.
class ThemeColoursTest : public ::testing::Test
{
protected:
    // The application palette is saved before it is replaced, so the destructor can restore it
    // whatever the test does.
    ThemeColoursTest() : FSaved(QGuiApplication::palette())
    {
        QPalette p;
        int shade = 10;
        // The shade grows by 30 for each role, so no two of the seven roles share a colour.
        for (QPalette::ColorRole role :
             {QPalette::Button, QPalette::Base, QPalette::Text, QPalette::Window,
              QPalette::Highlight, QPalette::ToolTipBase, QPalette::Link})
            p.setColor(QPalette::All, role, QColor(shade, 255 - shade, shade += 30));
        QGuiApplication::setPalette(p);
    }
    ~ThemeColoursTest() override { QGuiApplication::setPalette(FSaved); }

    // Reads the Active group; the fixture set the same colours in all groups.
    static QColor Role(QPalette::ColorRole role)
    {
        return QGuiApplication::palette().color(QPalette::Active, role);
    }

private:
    QPalette FSaved;
};

TEST_F(ThemeColoursTest, NamedValuesDrawAsThePaletteNoneOrTheDefault)
{
    // Value is the stored colour, ByDefault is the role passed for a value that asks for the
    // default or is out of range, and Expected is the colour that should be drawn.
    const struct {
        const char *Why;
        uint32_t Value;
        QPalette::ColorRole ByDefault;
        QColor Expected;
    } cases[] = {
        {"plain red", 0x0000FF, QPalette::Text, QColor(255, 0, 0)},
        {"button face", 0xFF00000F, QPalette::Text, Role(QPalette::Button)},
        {"window", 0xFF000005, QPalette::Text, Role(QPalette::Base)},
        {"window text", 0xFF000008, QPalette::Base, Role(QPalette::Text)},
        {"highlight", 0xFF00000D, QPalette::Text, Role(QPalette::Highlight)},
        {"info background", 0xFF000018, QPalette::Text, Role(QPalette::ToolTipBase)},
        {"hot light", 0xFF00001A, QPalette::Text, Role(QPalette::Link)},
        {"the default", 0x20000000, QPalette::Window, Role(QPalette::Window)},
        {"a system index past the last", 0xFF0000FF, QPalette::Base, Role(QPalette::Base)},
        {"an old palette entry", 0x020080FF, QPalette::Text, QColor(255, 128, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(DrawnColour(c.Value, c.ByDefault), c.Expected);
    }
    // Called with the value alone, DrawnColour must return a colour whose alpha is 0; only the
    // alpha is checked.
    EXPECT_EQ(DrawnColour(0x1FFFFFFF).alpha(), 0) << "no colour draws nothing";
}

} // namespace
