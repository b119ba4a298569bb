#pragma once
// Message boxes and questions through a replaceable interface.
//
// Logic never opens a box itself: it calls Notifier(), which the application points at its
// window implementation at start-up. Until then (and in every test that does not install one)
// the default logs the text under the "platform.notifier" category and answers each question
// with its default, so nothing ever blocks. Tests install a TRecordingNotifier with
// TNotifierScope to see what would have been shown and to script the answers.
#include <QList>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcNotifier)

enum class TAnswer { Ok, Yes, No, Cancel };
enum class TQuestionButtons { YesNo, YesNoCancel, OkCancel };

class TNotifier
{
public:
    virtual ~TNotifier() = default;
    virtual void ShowError(const QString &text) = 0;
    virtual void ShowWarning(const QString &text) = 0;
    virtual void ShowInfo(const QString &text) = 0;
    // `defaultAnswer` is the button focused at first (and the answer where nobody can answer).
    virtual TAnswer Ask(const QString &text, TQuestionButtons buttons, TAnswer defaultAnswer) = 0;
};

// Logs and answers with the default.
class TLoggingNotifier : public TNotifier
{
public:
    void ShowError(const QString &text) override;
    void ShowWarning(const QString &text) override;
    void ShowInfo(const QString &text) override;
    TAnswer Ask(const QString &text, TQuestionButtons buttons, TAnswer defaultAnswer) override;
};

// The program's notifier; never null.
TNotifier &Notifier();
// Installs `notifier` (not owned; nullptr restores the logging default) and returns the one it
// replaces.
TNotifier *SetNotifier(TNotifier *notifier);

// Installs a notifier for a scope and puts the previous one back on every way out.
class TNotifierScope
{
public:
    explicit TNotifierScope(TNotifier &notifier) : FPrevious(SetNotifier(&notifier)) {}
    ~TNotifierScope() { SetNotifier(FPrevious); }
    TNotifierScope(const TNotifierScope &) = delete;
    TNotifierScope &operator=(const TNotifierScope &) = delete;

private:
    TNotifier *FPrevious;
};

// Keeps every notice and question; answers questions from a script, then with the default.
class TRecordingNotifier : public TNotifier
{
public:
    enum class TKind { Error, Warning, Info, Question };
    struct TNotice {
        TKind Kind;
        QString Text;
    };

    void ShowError(const QString &text) override { Notices.append({TKind::Error, text}); }
    void ShowWarning(const QString &text) override { Notices.append({TKind::Warning, text}); }
    void ShowInfo(const QString &text) override { Notices.append({TKind::Info, text}); }
    TAnswer Ask(const QString &text, TQuestionButtons buttons, TAnswer defaultAnswer) override
    {
        Q_UNUSED(buttons);
        Notices.append({TKind::Question, text});
        return Answers.isEmpty() ? defaultAnswer : Answers.takeFirst();
    }

    // The texts of one kind, in order.
    QStringList Texts(TKind kind) const
    {
        QStringList texts;
        for (const TNotice &notice : Notices) {
            if (notice.Kind == kind)
                texts.append(notice.Text);
        }
        return texts;
    }

    QList<TNotice> Notices;
    QList<TAnswer> Answers; // taken from the front by Ask
};
