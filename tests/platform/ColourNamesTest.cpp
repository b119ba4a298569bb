#include <gtest/gtest.h>

#include "platform/ColourNames.h"

namespace
{

// Files name "no colour", "the default" and the desktop's own colours as well as the basic
// ones; each reads back to its value and is written under the same name.
TEST(ColourNames, EveryStandardNameReadsAndWritesBack)
{
    const struct {
        const char *Name;
        uint32_t Value;
    } cases[] = {
        {"clMedGray", 0xA4A0A0},
        {"clNone", 0x1FFFFFFF},
        {"clDefault", 0x20000000},
        {"clScrollBar", 0xFF000000},
        {"clWindowText", 0xFF000008},
        {"clBtnFace", 0xFF00000F},
        {"clInactiveCaptionText", 0xFF000013},
        {"cl3DDkShadow", 0xFF000015},
        {"clInfoBk", 0xFF000018},
        {"clHotLight", 0xFF00001A},
        {"clMenuBar", 0xFF00001E},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = QLatin1String(c.Name);
        EXPECT_EQ(ParseColourText(name), c.Value);
        EXPECT_EQ(ParseColourText(name.toLower()), c.Value);
        EXPECT_EQ(ColourText(c.Value), name);
    }
    // The one system index without a name keeps its number.
    EXPECT_EQ(ColourText(0xFF000019), QStringLiteral("$FF000019"));
    EXPECT_EQ(ParseColourText(QStringLiteral("$FF000019")), 0xFF000019u);
}

} // namespace
