/*
 * Tests the hub that carries numbered messages through the program. Send delivers during the call,
 * both to the generic Message signal and, for messages that have one, to a typed signal with
 * unpacked parameters. Post queues the message until the event loop runs, keeping order. The
 * constants are pinned to their Windows numbers.
 */
#include <gtest/gtest.h>

#include "platform/MessageHub.h"

#include <QCoreApplication>

#include <tuple>
#include <vector>

TEST(MessageHub, MessagesKeepTheirWindowsNumbers)
{
    // Each constant is pinned to its number, so a renumbering in the header fails here.
    EXPECT_EQ(WM_PORTSTATECHANGED, 0x8001u);
    EXPECT_EQ(WM_LINKTOOLBAR, 0x800Au);
    EXPECT_EQ(WM_AFTERCREATE, 0x800Cu);
    EXPECT_EQ(WM_PLAYSOUNDNOTE, 0x8011u);
}

TEST(MessageHub, SendDeliversAtOnceThroughGenericAndTypedSignals)
{
    TMessageHub hub;
    std::vector<std::tuple<quint32, qintptr, qintptr>> messages;
    int language = 0;
    int samples = 0;
    std::pair<qintptr, qintptr> moved;
    QObject::connect(&hub, &TMessageHub::Message,
                     [&](quint32 m, qintptr w, qintptr l) { messages.emplace_back(m, w, l); });
    QObject::connect(&hub, &TMessageHub::LanguageChanged, [&](int l) { language = l; });
    QObject::connect(&hub, &TMessageHub::NewSample, [&] { ++samples; });
    QObject::connect(&hub, &TMessageHub::RepColumnMoved, [&](qintptr w, qintptr l) {
        moved = {w, l};
    });

    hub.Send(WM_LANGUAGECHANGED, 3);
    hub.Send(WM_NEWSAMPLE);
    hub.Send(WM_REPCOLUMNMOVED, 2, 5);
    hub.Send(WM_AFTERSHOW); // generic only
    EXPECT_EQ(language, 3);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(moved, (std::pair<qintptr, qintptr>(2, 5)));
    // Every Send also reaches the generic signal, typed or not, so four sends give four entries.
    // WM_AFTERSHOW, sent without parameters, arrives with both as zero.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[3], std::make_tuple(quint32(WM_AFTERSHOW), qintptr(0), qintptr(0)));
}

TEST(MessageHub, PostDeliversFromTheEventLoopInOrder)
{
    // Uses the shared instance and disconnects at the end, so the lambda that captures the local
    // vector is never called after the test returns.
    TMessageHub &hub = TMessageHub::Instance();
    std::vector<quint32> seen;
    const auto connection = QObject::connect(
        &hub, &TMessageHub::Message, [&](quint32 m, qintptr, qintptr) { seen.push_back(m); });
    hub.Post(WM_AFTERCREATE);
    hub.Post(WM_REPOSITION);
    // A posted message is not delivered until processEvents runs.
    EXPECT_TRUE(seen.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<quint32>{WM_AFTERCREATE, WM_REPOSITION}));
    QObject::disconnect(connection);
}
