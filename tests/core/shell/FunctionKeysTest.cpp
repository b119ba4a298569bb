/*
 * Drives FunctionKeyFor through a table of key, modifier, mouse button and busy cases to fix which
 * function keys the shell takes for itself. Only F2, F7, F11 and F12 pressed alone map to a key.
 * Any modifier or held mouse button gives None, and while busy only F11 still gets through.
 */
#include <gtest/gtest.h>

#include "core/shell/FunctionKeys.h"

TEST(FunctionKeys, TakenOnlyWithoutModifiersOrMouseButtons)
{
    // The busy field is the fourth argument to FunctionKeyFor. The want field is None for every
    // key left to the focused widget.
    const struct {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        Qt::MouseButtons buttons;
        bool busy;
        TFunctionKey want;
    } cases[] = {
        {"F2", Qt::Key_F2, {}, {}, false, TFunctionKey::F2},
        {"F7", Qt::Key_F7, {}, {}, false, TFunctionKey::F7},
        {"F11", Qt::Key_F11, {}, {}, false, TFunctionKey::F11},
        {"F12", Qt::Key_F12, {}, {}, false, TFunctionKey::F12},
        {"Ctrl+F2", Qt::Key_F2, Qt::ControlModifier, {}, false, TFunctionKey::None},
        {"Shift+F7", Qt::Key_F7, Qt::ShiftModifier, {}, false, TFunctionKey::None},
        {"Alt+F4", Qt::Key_F4, Qt::AltModifier, {}, false, TFunctionKey::None},
        {"Meta+F11", Qt::Key_F11, Qt::MetaModifier, {}, false, TFunctionKey::None},
        {"F5 while dragging", Qt::Key_F5, {}, Qt::LeftButton, false, TFunctionKey::None},
        {"F1 is not ours", Qt::Key_F1, {}, {}, false, TFunctionKey::None},
        {"F9 is not ours", Qt::Key_F9, {}, {}, false, TFunctionKey::None},
        {"letter", Qt::Key_A, {}, {}, false, TFunctionKey::None},
        {"busy: F2 ignored", Qt::Key_F2, {}, {}, true, TFunctionKey::None},
        {"busy: F7 ignored", Qt::Key_F7, {}, {}, true, TFunctionKey::None},
        {"busy: F11 still taken", Qt::Key_F11, {}, {}, true, TFunctionKey::F11},
        {"busy: Ctrl+F11 not", Qt::Key_F11, Qt::ControlModifier, {}, true, TFunctionKey::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FunctionKeyFor(c.key, c.mods, c.buttons, c.busy), c.want) << c.name;
}
