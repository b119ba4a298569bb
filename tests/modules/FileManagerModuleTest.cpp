// The file-manager module's settings against the simulated module.
#include <gtest/gtest.h>

#include "MemoryModuleSim.h"
#include "modules/FileManagerModule.h"

namespace
{

TEST(FileManagerModule, ReadAnswersBecomeListPositions)
{
    struct TCase {
        QByteArray Memory;
        bool Refuse;
        uint8_t Marker;
        std::optional<TFileManagerSettings> Expected;
    } cases[] = {
        {QByteArray::fromHex("0103020100"), false, 5, TFileManagerSettings{1, 3, 2, 1, 0}},
        {QByteArray::fromHex("0000000001"), false, 5, TFileManagerSettings{0, 0, 0, 0, 1}},
        // Direction other than 1 is left hand; a position beyond a list: first entries.
        {QByteArray::fromHex("0701000000"), false, 5, TFileManagerSettings{0, 1, 0, 0, 0}},
        {QByteArray::fromHex("0109020100"), false, 5, TFileManagerSettings{}},
        // An answer that is no data answer: first entries and left hand.
        {QByteArray::fromHex("0103020100"), false, 0, TFileManagerSettings{}},
        // No access: nothing to show, the tab keeps what it had.
        {QByteArray::fromHex("0103020100"), true, 5, std::nullopt},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Memory.toHex().toStdString());
        TMemoryModuleSim module(FileManagerModuleType);
        module.SetMemory(256, c.Memory);
        module.SetRefuseAccess(c.Refuse);
        module.SetReadMarker(c.Marker);
        TSimModuleMessenger messenger(module);
        TFileManagerModule fm(messenger, 5);
        EXPECT_EQ(fm.ReadFromModule(), c.Expected);
    }
}

TEST(FileManagerModule, WriteSendsFiveBytesAndCommitsWithoutAnotherAccess)
{
    TMemoryModuleSim module(FileManagerModuleType);
    TSimModuleMessenger messenger(module);
    TFileManagerModule fm(messenger, 5);
    ASSERT_TRUE(fm.ReadFromModule().has_value());
    module.ClearMessages();
    ASSERT_TRUE(fm.Write({1, 3, -1, 1, 1}));
    EXPECT_EQ(module.Messages(),
              (QList<QByteArray>{QByteArray::fromHex("03000100"),
                                 QByteArray::fromHex("050501 03ff0101"), QByteArray(1, 21)}));
    EXPECT_EQ(module.Committed(256, 5), QByteArray::fromHex("0103ff0101"));

    module.FailMessage(3); // the commit is lost
    EXPECT_FALSE(fm.Write({0, 0, 0, 0, 0}));
}

// The module's address moves on with each data message it takes; one lost on the way is sent
// again after the address, so the bytes still come from and go to their own places.
TEST(FileManagerModule, ALostDataMessageGoesAgainAfterItsAddress)
{
    TMemoryModuleSim module(FileManagerModuleType);
    module.SetMemory(256, QByteArray::fromHex("0103020100 0000000101"));
    TSimModuleMessenger messenger(module);
    TFileManagerModule fm(messenger, 5);
    module.FailMessage(4); // access request, access answer, address, data
    EXPECT_EQ(fm.ReadFromModule(), (TFileManagerSettings{1, 3, 2, 1, 0}));
    module.FailMessage(2); // address, data
    ASSERT_TRUE(fm.Write({0, 1, 1, 0, 1}));
    EXPECT_EQ(module.Committed(256, 10).toHex(' '), QByteArray("00 01 01 00 01 00 00 00 01 01"));
}

} // namespace
