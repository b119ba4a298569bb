/*
 * Holds the notifier every caller reaches through Notifier(): an installed one when set, otherwise
 * a logging default that never waits for anyone.
 */
#include "platform/Notifier.h"

Q_LOGGING_CATEGORY(lcNotifier, "platform.notifier")

namespace
{

TLoggingNotifier gLoggingNotifier;
TNotifier *gNotifier = nullptr;

const char *AnswerName(TAnswer answer)
{
    switch (answer) {
    case TAnswer::Ok:
        return "ok";
    case TAnswer::Yes:
        return "yes";
    case TAnswer::No:
        return "no";
    case TAnswer::Cancel:
        return "cancel";
    }
    // Reached only for a value outside the four named answers.
    return "?";
}

} // namespace

void TLoggingNotifier::ShowError(const QString &text)
{
    qCWarning(lcNotifier).noquote() << "error:" << text;
}

void TLoggingNotifier::ShowWarning(const QString &text)
{
    qCWarning(lcNotifier).noquote() << "warning:" << text;
}

void TLoggingNotifier::ShowInfo(const QString &text)
{
    qCInfo(lcNotifier).noquote() << "info:" << text;
}

TAnswer TLoggingNotifier::Ask(const QString &text, TQuestionButtons buttons, TAnswer defaultAnswer)
{
    Q_UNUSED(buttons);
    // Logs which answer was taken, so a log shows how each question was settled without a user.
    qCInfo(lcNotifier).noquote() << "question:" << text << "-> answered"
                                 << AnswerName(defaultAnswer);
    return defaultAnswer;
}

TNotifier &Notifier()
{
    // A null pointer stands for "none installed", so the logging default is used.
    return gNotifier ? *gNotifier : gLoggingNotifier;
}

TNotifier *SetNotifier(TNotifier *notifier)
{
    // The old pointer is returned so a scope can put it back.
    TNotifier *previous = gNotifier;
    gNotifier = notifier;
    return previous;
}
