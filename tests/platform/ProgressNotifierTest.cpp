/*
 * Tests TProgress, which filters the steps of a piece of work before they reach an
 * implementation's DoBegin, DoStep and DoEnd, and the notifier used for messages and questions.
 * RecordingProgress keeps what got through; DisplayProgress adds a time limit. A cancel lasts
 * until the next Begin, and TProgressScope always ends the work. TNotifierScope swaps in a
 * recording notifier for a block.
 */
#include <gtest/gtest.h>

#include "platform/Notifier.h"
#include "platform/Progress.h"

#include <QThread>

#include <stdexcept>
#include <vector>

namespace
{

class RecordingProgress : public TProgress
{
public:
    std::vector<qint64> Positions;
    QStringList Details;
    int Begun = 0;
    int Ended = 0;

protected:
    void DoBegin(QStringView, qint64) override { ++Begun; }
    void DoStep(qint64 position, QStringView detail) override
    {
        Positions.push_back(position);
        // An empty detail is not recorded, so Details holds only the labels that got through.
        if (!detail.isEmpty())
            Details.append(detail.toString());
    }
    void DoEnd() override { ++Ended; }
};

// A display that passes on at most one step in `ms`.
class DisplayProgress : public RecordingProgress
{
public:
    explicit DisplayProgress(int ms) { ShowAtMostEvery(ms); }
};

} // namespace

TEST(Progress, PerLineStepsReachTheImplementationOnlyWhenTheBarWouldMove)
{
    RecordingProgress progress;
    progress.Begin(u"Loading", 100000);
    for (qint64 line = 0; line < 100000; ++line)
        progress.Step(line);
    progress.End();
    // 100000 / 256 = 390 lines per report.
    EXPECT_EQ(progress.Positions.size(), 257u);
    EXPECT_EQ(progress.Positions.front(), 0);
    EXPECT_EQ(progress.Positions[1], 390);
    EXPECT_EQ(progress.Begun, 1);
    EXPECT_EQ(progress.Ended, 1);

    // A second label always gets through.
    progress.Begin(u"Channels", 10);
    progress.Step(0);
    // Repeating position 0 alone would not pass, but each labelled step does.
    progress.Step(0, u"Speed");
    progress.Step(0, u"Heading");
    EXPECT_EQ(progress.Details, (QStringList{QStringLiteral("Speed"), QStringLiteral("Heading")}));
}

// A display shows the first step of each piece of work and then at most one step in its
// interval, second labels included; once the interval has passed the next step shows again.
TEST(Progress, ADisplayShowsTheFirstStepThenAtMostOneInItsInterval)
{
    // With an hour's interval only the first step passes, and of the ten labels only the one at i
    // = 0. A new Begin resets the limit, so 500 shows again and 999 does not.
    DisplayProgress hour(3600 * 1000);
    hour.Begin(u"Loading", 1000);
    for (qint64 i = 0; i < 1000; ++i)
        hour.Step(i, i % 100 == 0 ? u"Radius of turn" : u"");
    EXPECT_EQ(hour.Positions, (std::vector<qint64>{0}));
    EXPECT_EQ(hour.Details, QStringList{QStringLiteral("Radius of turn")});
    hour.Begin(u"Centre line", 1000);
    hour.Step(500);
    hour.Step(999);
    EXPECT_EQ(hour.Positions, (std::vector<qint64>{0, 500}));

    // A 1 ms interval with a 5 ms sleep between steps lets the second step through.
    DisplayProgress brief(1);
    brief.Begin(u"Loading", 1000);
    brief.Step(0);
    QThread::msleep(5);
    brief.Step(500);
    EXPECT_EQ(brief.Positions, (std::vector<qint64>{0, 500}));
}

TEST(Progress, CancelHoldsUntilTheNextBeginAndTheScopeAlwaysEnds)
{
    RecordingProgress progress;
    // The scope ends the work when the exception leaves it, so Ended becomes 1. The cancel
    // outlasts End and clears only at the next Begin.
    try {
        TProgressScope scope(progress, u"Filter", 10);
        progress.Cancel();
        EXPECT_TRUE(progress.Cancelled());
        throw std::runtime_error("abandoned");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(progress.Ended, 1);
    EXPECT_TRUE(progress.Cancelled());
    progress.Begin(u"Again", 10);
    EXPECT_FALSE(progress.Cancelled());

    // TNullProgress accepts every call and never reports itself cancelled.
    TNullProgress null;
    null.Begin(u"x", 0);
    null.Step(5, u"y");
    EXPECT_FALSE(null.Cancelled());
}

TEST(Notifier, TheDefaultAnswersWithTheDefaultButtonAndATestNotifierRecords)
{
    // Outside any scope, Ask returns the given default answer.
    EXPECT_EQ(Notifier().Ask(QStringLiteral("Save?"), TQuestionButtons::YesNoCancel, TAnswer::No),
              TAnswer::No);

    TRecordingNotifier recorder;
    // One queued answer: the first Ask gets Yes, and the second, with no answers left, falls back
    // to its default, Cancel.
    recorder.Answers = {TAnswer::Yes};
    {
        TNotifierScope scope(recorder);
        Notifier().ShowError(QStringLiteral("Error in formula."));
        Notifier().ShowInfo(QStringLiteral("Done"));
        EXPECT_EQ(
            Notifier().Ask(QStringLiteral("Overwrite?"), TQuestionButtons::YesNo, TAnswer::No),
            TAnswer::Yes);
        EXPECT_EQ(
            Notifier().Ask(QStringLiteral("Really?"), TQuestionButtons::OkCancel, TAnswer::Cancel),
            TAnswer::Cancel);
    }
    EXPECT_EQ(recorder.Texts(TRecordingNotifier::TKind::Error),
              QStringList{QStringLiteral("Error in formula.")});
    EXPECT_EQ(recorder.Texts(TRecordingNotifier::TKind::Question),
              (QStringList{QStringLiteral("Overwrite?"), QStringLiteral("Really?")}));
    // Four notices: the error, the info and the two questions.
    EXPECT_EQ(recorder.Notices.size(), 4);

    // The scope put the default back: nothing more reaches the recorder.
    Notifier().ShowWarning(QStringLiteral("after"));
    EXPECT_EQ(recorder.Notices.size(), 4);
}
