/*
 * Collects an e-mail address and a phone number, and turns them into a profile and the signed-in
 * app. signIn() starts signInFlow(), which either shows a problem through errorCode() or goes on
 * to completeSignIn(). That step copies the entries to the shared Api, awaits the two start-up
 * services in order and opens the app. A phone problem is not final: "OK!" in its dialog leads
 * through phoneDialogAnswered() to updateProfile() or completeSignIn(). Until one of these runs,
 * edits live only in the page's own members.
 */
#include "sign_in_page.h"

#include "email_check.h"
#include "records/data_folder.h"
#include "records/profile.h"
#include "screens_logging.h"
#include "shell/message_dialog.h"
#include "state/api.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <exception>

namespace screens {

namespace {

// Both the label of the button and the value phoneDialogAnswered() compares with, so the two
// cannot drift apart.
const QString kOk = QStringLiteral("OK!");
const QString kCancel = QStringLiteral("Cancel");

struct Problem {
    const char *code;
    const char *title;
    QString text;
    bool phone; // the two phone dialogs offer "Cancel" and an "OK!" that saves
};

const QList<Problem> &problems()
{
    // Built on the first call and then kept, so the references handed out stay valid.
    static const QList<Problem> table {
        { "Error", "New User?",
            QStringLiteral("Be sure the user's computer has been entered as an asset in the online system and that "
                           "the Talmira has been properly set up"),
            false },
        { "email", "Missing info!",
            QStringLiteral("Please input a valid email address to send notifications if there is a failing drive! "
                           "(Example: ")
                + MySignInPage::kExampleEmail + QStringLiteral(")"),
            false },
        { "phone", "Invalid phone number!",
            QStringLiteral("The phone number you have provided is either not valid, or it is too long or short. you "
                           "can change this later with the contact button."),
            true },
        { "noPhone", "Missing phone number",
            QStringLiteral("You can always provide a phone number later with the contact button."), true },
    };
    return table;
}

// The field has no parent yet; the page's layout adopts it when the form is put together.
QLineEdit *outlinedField(const QString &name, const QString &hint)
{
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setEchoMode(QLineEdit::Normal);
    field->setMinimumHeight(34);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #8a8a8a; border-radius: 4px; padding: 4px 8px;"
                                        " background: transparent; }"
                                        "QLineEdit:focus { border: 2px solid #2bb8a6; }"));
    return field;
}

// What failed and what the user can do about it: a computer whose drives could not be read
// and a data folder that may not be written call for different help.
QString notRegisteredText(const std::exception &failure)
{
    QString help;
    // Any other exception leaves the help empty, and the message then goes straight from the cause
    // to "Please try again."
    if (const auto *profile = dynamic_cast<const records::ProfileError *>(&failure)) {
        // The folder is derived from the path of the profile file by dropping the file name, then
        // written with the platform's own separators.
        const QString dataFolder = QDir::toNativeSeparators(QFileInfo(records::profilePath()).absolutePath());
        switch (profile->reason()) {
        case records::ProfileError::Reason::NoDrive:
            help = QStringLiteral("Zovrek needs to read at least one drive (it may need administrator rights).");
            break;
        case records::ProfileError::Reason::WriteFailed:
            help = QStringLiteral("Zovrek needs to write to its data folder %1 (it may need administrator rights).")
                       .arg(dataFolder);
            break;
        case records::ProfileError::Reason::NotAnObject:
        case records::ProfileError::Reason::NoDataObject:
            help = QStringLiteral("Zovrek could not read its profile in %1.").arg(dataFolder);
            break;
        }
    }
    QString text
        = QStringLiteral("This computer could not be registered: %1\n\n").arg(QString::fromUtf8(failure.what()));
    if (!help.isEmpty())
        text += help + QLatin1Char(' ');
    return text + QStringLiteral("Please try again.");
}

} // namespace

// The Api is held by reference and must outlive the page. Its values are copied once, here:
// changing contactOptionsMode later does not turn a "launch" page into a "Save" page.
MySignInPage::MySignInPage(Api &api, shell::AppBarServices bar, SignInServices services, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_services(std::move(services))
    , m_email(api.userEmail)
    , m_phoneNumber(api.phoneNumber)
    , m_talmiraTag(api.talmiraTag)
    , m_contactMode(api.contactOptionsMode)
    , m_emailField(outlinedField(QStringLiteral("emailField"), QStringLiteral("Enter valid Email Address")))
    , m_phoneField(outlinedField(QStringLiteral("phoneField"), QStringLiteral("Enter the 10 Digit Phone Number")))
    , m_action(new QStackedWidget)
{
    setObjectName(QStringLiteral("mySignInPage"));
    setWindowEffect();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new shell::UniversalAppBar(shell::UniversalAppBar::Mode::SignIn, std::move(bar)));

    auto *form = new QVBoxLayout;
    form->setContentsMargins(20, 16, 20, 16);
    form->setSpacing(6);
    form->addWidget(new QLabel(QStringLiteral("Email Address (Required)")));
    m_emailField->setText(m_email);
    form->addWidget(m_emailField);
    form->addSpacing(10);
    form->addWidget(new QLabel(QStringLiteral("Phone Number (optional)")));
    m_phoneField->setText(m_phoneNumber);
    form->addWidget(m_phoneField);
    // textEdited fires for the user's typing but not for setText(), so code that fills a field
    // must also set the matching member.
    connect(m_emailField, &QLineEdit::textEdited, this, [this](const QString &text) { m_email = text; });
    connect(m_phoneField, &QLineEdit::textEdited, this, [this](const QString &text) { m_phoneNumber = text; });

    auto *why = new QPushButton(QStringLiteral("Why Do we collect this information?"));
    why->setObjectName(QStringLiteral("whyButton"));
    why->setFlat(true);
    why->setCursor(Qt::PointingHandCursor);
    why->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #2bb8a6; text-decoration: underline;"
                                      " padding: 6px 0; text-align: left; }"));
    connect(why, &QPushButton::clicked, this, &MySignInPage::whyWeCollect);
    form->addWidget(why, 0, Qt::AlignLeft);
    form->addSpacing(8);

    // Asked once, while the page is built, and only for information: the button below stays
    // usable. In contact-options mode the question is skipped.
    if (!m_contactMode && m_services.launchProblem) {
        const QString problem = m_services.launchProblem();
        if (!problem.isEmpty()) {
            auto *line = new QLabel(problem);
            line->setObjectName(QStringLiteral("launchProblem"));
            line->setWordWrap(true);
            line->setStyleSheet(QStringLiteral("color: #e0a030;"));
            form->addWidget(line);
        }
    }

    auto *button = new QPushButton(m_contactMode ? QStringLiteral("Save") : QStringLiteral("launch"));
    button->setObjectName(QStringLiteral("actionButton"));
    button->setMinimumHeight(38);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: #2bb8a6; color: #101010; border: none;"
                                         " border-radius: 4px; font-weight: bold; padding: 6px 24px; }"
                                         "QPushButton:hover { background: #3ccbb8; }"));
    connect(button, &QPushButton::clicked, this, &MySignInPage::signIn);
    auto *loading = new QWidget;
    loading->setObjectName(QStringLiteral("loadingIndicator"));
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    auto *progress = new QProgressBar;
    // An empty range makes the bar a busy indicator, since the length of the work is unknown.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(6);
    auto *loadingText = new QLabel(QStringLiteral("Loading..."));
    loadingText->setAlignment(Qt::AlignCenter);
    loadingLayout->addWidget(progress);
    loadingLayout->addWidget(loadingText);
    // The order matters: setLoading() selects the button as index 0 and the loading view as index
    // 1.
    m_action->addWidget(button);
    m_action->addWidget(loading);
    // One height for both views, so the form does not jump when they are swapped.
    m_action->setFixedHeight(44);
    form->addWidget(m_action);
    form->addStretch();
    layout->addLayout(form);
}

// Records the wanted effect for readers of windowEffect() and asks for a repaint.
void MySignInPage::setWindowEffect()
{
    m_effect.effect = shell::WindowEffect::Effect::acrylic;
    update();
}

void MySignInPage::setLoading(bool loading)
{
    // Besides reporting the state, this flag is what keeps signIn() from starting a second flow.
    m_isLoading = loading;
    m_action->setCurrentIndex(loading ? 1 : 0);
}

void MySignInPage::whyWeCollect()
{
    shell::MessageDialog::show(this, QStringLiteral("Why We Collect"),
        QStringLiteral("Please enter the email address you would like Zovrek to send notifications to in the event "
                       "you experience a failure.  Email is required but sometimes gets sent to spam.  You can also "
                       "optionally add your cell phone number to receive a text message in addition to an email."),
        { kOk });
}

// The first entry with a matching code is shown; an unknown code shows nothing.
void MySignInPage::errorCode(const QString &code)
{
    for (const Problem &problem : problems()) {
        if (code != QLatin1String(problem.code))
            continue;
        if (problem.phone) {
            // Only the phone dialogs carry a callback, because their answer decides whether the
            // sign-in goes on.
            shell::MessageDialog::show(this, QString::fromUtf8(problem.title), problem.text, { kCancel, kOk },
                [this](const QString &button) { phoneDialogAnswered(button); });
        } else {
            shell::MessageDialog::show(this, QString::fromUtf8(problem.title), problem.text, { kOk });
        }
        return;
    }
}

// The guard holds because a QCoro task starts running at once, so signInFlow() has set the loading
// state before control returns here. Dropping the returned task does not cancel it.
void MySignInPage::signIn()
{
    if (m_isLoading)
        return;
    signInFlow();
}

// The checks run in a fixed order and the first failure wins, so a bad address is reported before
// a bad phone number. Each failure ends the loading state before its dialog opens, leaving the
// page usable for a new attempt.
QCoro::Task<> MySignInPage::signInFlow()
{
    setLoading(true);
    // This exact text in the e-mail field stands for a failed set-up rather than a mistyped
    // address, so it is tested before the address check can claim it.
    if (m_email == QLatin1String("Error")) {
        setLoading(false);
        errorCode(QStringLiteral("Error"));
        co_return;
    }
    if (!isValidEmail(m_email)) {
        setLoading(false);
        errorCode(QStringLiteral("email"));
        co_return;
    }
    // Only the count is checked, as the user may write the number in any form.
    const qsizetype digits = m_phoneNumber.size();
    if (digits != 0 && digits != 10) {
        setLoading(false);
        errorCode(QStringLiteral("phone"));
        co_return;
    }
    // An empty number is allowed, but only by way of the dialog: the flow ends here, and "OK!"
    // continues in phoneDialogAnswered().
    if (digits == 0) {
        setLoading(false);
        errorCode(QStringLiteral("noPhone"));
        co_return;
    }
    co_await completeSignIn();
}

QCoro::Task<> MySignInPage::completeSignIn()
{
    // The page may be destroyed while a service is awaited. After each wait this pointer must be
    // tested before any member is used.
    QPointer<MySignInPage> self(this);
    // Set here as well because phoneDialogAnswered() comes straight to this function, after
    // signInFlow() has already ended the loading state.
    setLoading(true);
    // Written before the services run, so that whatever they read from the Api is already the new
    // entry.
    m_api.userEmail = m_email;
    m_api.phoneNumber = m_phoneNumber;
    m_api.talmiraTag = m_talmiraTag;
    // Carries the message out of the handler, which must not touch the page: whether it still
    // exists is tested only afterwards.
    QString failed;
    try {
        // Calling an empty std::function throws, and that would be reported below as a failed
        // registration.
        if (m_services.makeJsonFileAndFillin)
            co_await m_services.makeJsonFileAndFillin();
    } catch (const std::exception &failure) {
        failed = notRegisteredText(failure);
        qCWarning(lcScreens) << "the profile could not be made:" << failure.what();
    }
    if (!self)
        co_return;
    // A failed profile stops the flow: nothing was registered. Say so and let the user try
    // again, rather than leave the page loading for ever.
    if (!failed.isEmpty()) {
        setLoading(false);
        shell::MessageDialog::show(this, QStringLiteral("Not registered"), failed, { kOk });
        co_return;
    }
    // A failure here is only logged. The profile step has succeeded by now, so the user still gets
    // into the app.
    try {
        if (m_services.postSignInStartup)
            co_await m_services.postSignInStartup();
    } catch (const std::exception &failure) {
        qCWarning(lcScreens) << "the post-sign-in start-up failed:" << failure.what();
    }
    // The second wait needs its own test, as the page may have gone since the first one.
    if (!self)
        co_return;
    if (m_services.showSignedInApp)
        m_services.showSignedInApp();
    update();
}

void MySignInPage::phoneDialogAnswered(const QString &button)
{
    // "Cancel" changes nothing: the entries stay in the fields for the user to correct.
    if (button != kOk)
        return;
    // The service, when set, replaces the test of the profile file.
    const bool haveProfile = m_services.profileExists ? m_services.profileExists() : records::profileExists();
    if (haveProfile) {
        updateProfile();
        return;
    }
    // First run: there is no profile to update, and the dialog promised that the phone
    // number can be given later, so sign in without it: the profile is made as on "launch".
    completeSignIn();
}

// Saves the contact details to the existing profile without running the start-up services. Coming
// from signInFlow(), the e-mail address has already passed its check. If saving throws, the
// function returns before the app is opened, and the page stays with its entries.
void MySignInPage::updateProfile()
{
    try {
        records::updateContactDetails(m_api, m_phoneNumber, m_email, m_talmiraTag);
    } catch (const std::exception &failure) {
        qCWarning(lcScreens) << "the contact details could not be saved:" << failure.what();
        return;
    }
    if (m_services.showSignedInApp)
        m_services.showSignedInApp();
    update();
}

} // namespace screens
