/*
 * Tests how the sign-in page judges an e-mail address and phone number, which dialog it answers
 * with, and what it then runs or stores. SignInHost points PROGRAMDATA at a temporary folder,
 * fills the Api, and replaces the start-up steps with fakes that write their names into one list,
 * so that their order can be compared. A table of FlowCase rows drives the main test: enter,
 * press, answer the dialog, then check steps, profile file and Api. The remaining tests take up a
 * failing profile step, the Enter key, the starting texts and the launch problem line.
 */
#include "fake_window.h"
#include "qt_test_app.h"
#include "records/json_file.h"
#include "screens/sign_in_page.h"
#include "shell/message_dialog.h"
#include "state/api.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>

using namespace screens;

namespace {

// The dialog texts are compared whole, so a change of wording, spacing or capitals on the page has
// to be made here too.
const QString kNewUserText = QStringLiteral(
    "Be sure the user's computer has been entered as an asset in the online system and that the Talmira has been "
    "properly set up");
const QString kMissingInfoText
    = QStringLiteral("Please input a valid email address to send notifications if there is a failing drive! (Example: "
                     "jane.doe@example.com)");
const QString kInvalidPhoneText = QStringLiteral(
    "The phone number you have provided is either not valid, or it is too long or short. you can change this later "
    "with the contact button.");
const QString kMissingPhoneText
    = QStringLiteral("You can always provide a phone number later with the contact button.");

// The e-mail, phone and tag match what SignInHost puts into the Api. The members first and last in
// "data" are there for the flow test, which checks that an update leaves them as they were.
const char *kProfile = R"({
  "success": true,
  "data": {
    "id_computer": "42",
    "user_email": "old@example.com",
    "talmiraTag": "T-77",
    "phone_number": "5550001111",
    "driveType": "HDD"
  }
})";

// None means no file and no folder, as on a first run; Garbage is a file that exists but does not
// parse as JSON.
enum class Profile { None, Present, Garbage };

// The page over a temporary data folder, with the start-up steps recorded instead of run.
struct SignInHost {
    // The order of the members matters: the page is last and so destroyed first, while the folder,
    // Api and window it works with still exist.
    QTemporaryDir dataDir;
    Api api;
    FakeWindow window;
    QStringList steps;
    // Copies taken while the make step runs. Looking at the Api afterwards could not show whether
    // the values were there in time.
    QString emailSeenByMake, phoneSeenByMake, tagSeenByMake;
    bool makeFails = false;
    std::unique_ptr<MySignInPage> page;

    SignInHost(Profile profile, bool contactMode, QString launchProblem = QString())
    {
        testApp();
        // Set before the page is made. The variable belongs to the whole process, so with two
        // hosts alive the later one's folder is in force, and the destructor removes it for the
        // tests that follow.
        qputenv("PROGRAMDATA", dataDir.path().toUtf8());
        if (profile != Profile::None) {
            QDir(dataDir.path()).mkpath("Zovrek");
            QFile file(profilePath());
            file.open(QIODevice::WriteOnly);
            file.write(profile == Profile::Present ? kProfile : "not json at all");
        }
        // The page takes its starting texts and its own copy of the tag from the Api, so these are
        // filled in before it is constructed.
        api.userEmail = "old@example.com";
        api.phoneNumber = "5550001111";
        api.talmiraTag = "T-77";
        api.contactOptionsMode = contactMode;
        shell::AppBarServices bar;
        bar.api = &api;
        bar.window = &window;
        SignInServices services;
        services.makeJsonFileAndFillin = [this]() -> QCoro::Task<> {
            steps.append("make");
            emailSeenByMake = api.userEmail;
            phoneSeenByMake = api.phoneNumber;
            tagSeenByMake = api.talmiraTag;
            // Read when the step runs, so a test can set it after the host is made. An exception
            // thrown in a coroutine is kept in its task and comes out where the page awaits it.
            if (makeFails)
                throw std::runtime_error("the profile is not a JSON object");
            // Without a co_return the body would be an ordinary function that lacks its return
            // value, not a coroutine.
            co_return;
        };
        services.postSignInStartup = [this]() -> QCoro::Task<> {
            steps.append("post");
            co_return;
        };
        services.showSignedInApp = [this] { steps.append("showApp"); };
        // Captured by value: the page may ask after this constructor has returned and its
        // parameter is gone.
        services.launchProblem = [launchProblem] { return launchProblem; };
        page = std::make_unique<MySignInPage>(api, bar, services);
        page->show();
    }
    ~SignInHost() { qunsetenv("PROGRAMDATA"); }

    QString profilePath() const { return dataDir.path() + "/Zovrek/Zovrek.json"; }
    QByteArray profileText() const
    {
        QFile file(profilePath());
        // A missing file reads as empty. Equal texts before and after a run therefore also mean,
        // for Profile::None, that the page created no file itself.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void enter(const QString &email, const QString &phone)
    {
        auto *emailField = page->findChild<QLineEdit *>("emailField");
        auto *phoneField = page->findChild<QLineEdit *>("phoneField");
        emailField->clear();
        // insert() checks the new text against the field's validator and length limit, as typing
        // does. The eleven-digit and twelve-character rows depend on the field letting them
        // through whole.
        emailField->insert(email);
        phoneField->clear();
        phoneField->insert(phone);
    }
    void pressAction() { page->findChild<QPushButton *>("actionButton")->click(); }
    shell::MessageDialog *dialog() const
    {
        for (auto *dialog : page->findChildren<shell::MessageDialog *>()) {
            // A closed dialog can remain a child of the page, so being found is not enough; it has
            // to be visible.
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
};

// One row of the table: what is entered, the dialog expected and the button pressed in it, and
// what must have happened afterwards. With no dialog title the button is not used. An empty
// storedPhone differs from nullptr: it says that a phone number was stored, and that it is empty.
struct FlowCase {
    const char *what;
    QString email;
    QString phone;
    Profile profile;
    bool contactMode;
    QString dialogTitle; // empty: no dialog, straight through
    QString press; // the dialog button pressed
    QStringList steps; // what the page ran, in order
    const char *storedPhone; // "data"."phone_number" afterwards; nullptr: the profile file is as it was
};

// GoogleTest finds this function through the namespace of FlowCase, so it must stay beside the
// struct; a failing row is then reported by its description and not as raw bytes.
void PrintTo(const FlowCase &c, std::ostream *out)
{
    *out << c.what;
}

class SignInFlow : public testing::TestWithParam<FlowCase> { };

TEST_P(SignInFlow, InputsGiveTheirDialogOrSignIn)
{
    const FlowCase &c = GetParam();
    SignInHost host(c.profile, c.contactMode);
    // Read before anything is pressed, for the rows in which the file must come out byte for byte
    // the same.
    const QByteArray before = host.profileText();
    EXPECT_EQ(host.page->findChild<QPushButton *>("actionButton")->text(), c.contactMode ? "Save" : "launch");
    host.enter(c.email, c.phone);
    // The page must use the tag it copied when it was made. If it read the Api again here, this
    // text would turn up in the make step or in the stored profile.
    host.api.talmiraTag = "changed after the page was made";
    host.pressAction();

    shell::MessageDialog *dialog = host.dialog();
    if (c.dialogTitle.isEmpty()) {
        EXPECT_EQ(dialog, nullptr) << c.what;
    } else {
        ASSERT_NE(dialog, nullptr) << c.what;
        EXPECT_EQ(dialog->windowTitle(), c.dialogTitle) << c.what;
        EXPECT_FALSE(host.page->isLoading()) << c.what;
        // The two titles with "phone" in lower case ask a question and offer a choice; the other
        // two can just be acknowledged.
        const bool phoneDialog = c.dialogTitle.contains("phone");
        EXPECT_EQ(dialog->buttonTexts(), phoneDialog ? QStringList({ "Cancel", "OK!" }) : QStringList({ "OK!" }));
        const QString text = c.dialogTitle == "New User?" ? kNewUserText
            : c.dialogTitle == "Missing info!"            ? kMissingInfoText
            : c.dialogTitle == "Invalid phone number!"    ? kInvalidPhoneText
                                                          : kMissingPhoneText;
        EXPECT_EQ(dialog->text(), text) << c.what;
        dialog->press(c.press);
        EXPECT_FALSE(dialog->isVisible());
    }
    EXPECT_EQ(host.steps, c.steps) << c.what;

    // Three endings are possible: make, post and showApp for a full sign-in; showApp alone after
    // an existing profile was updated; no steps when the input was refused, the dialog cancelled
    // or the profile unreadable.
    const bool signedIn = host.steps.contains("showApp");
    if (host.steps.contains("make")) {
        // The entered values reach the Api before the profile is made; the tag is the page's copy.
        EXPECT_EQ(host.emailSeenByMake, c.email);
        EXPECT_EQ(host.phoneSeenByMake, c.phone);
        EXPECT_EQ(host.tagSeenByMake, "T-77");
    }
    // A test of the pointer, not of the text, so the row that stores an empty phone comes in here
    // too.
    if (c.storedPhone) {
        const records::Json profile = records::parseJson(host.profileText().toStdString());
        EXPECT_EQ(profile["data"]["phone_number"], c.storedPhone) << c.what;
        EXPECT_EQ(profile["data"]["user_email"], c.email.toStdString()) << c.what;
        EXPECT_EQ(profile["data"]["talmiraTag"], "T-77") << c.what;
        // Only the three members change; the rest keep their values and places.
        EXPECT_EQ(profile["data"].begin().key(), "id_computer");
        // Sorted by name, driveType would come before id_computer; finding id_computer first shows
        // that the file keeps its own order.
        EXPECT_EQ(profile["data"]["driveType"], "HDD");
        EXPECT_EQ(host.api.phoneNumber, QString::fromUtf8(c.storedPhone));
        EXPECT_EQ(host.api.userEmail, c.email);
        EXPECT_EQ(host.api.talmiraTag, "T-77");
    } else {
        EXPECT_EQ(host.profileText(), before) << c.what;
    }
    if (!signedIn && !host.steps.contains("make")) {
        EXPECT_FALSE(host.page->isLoading()) << c.what;
        // Refused and cancelled input must not leak into the Api. The unreadable profile belongs
        // here as well: OK! was pressed, yet neither the file nor the old e-mail changes.
        if (!c.storedPhone) {
            EXPECT_EQ(host.api.userEmail, "old@example.com") << c.what;
        }
    }
    // A finished sign-in leaves this page waiting beneath the main page.
    if (signedIn && host.steps.contains("make")) {
        EXPECT_TRUE(host.page->isLoading());
    }
}

// 288 letters and the 12 characters of "@example.com" make 300.
const QString k300 = QString(288, u'a') + "@example.com";
const QStringList kSignedIn { "make", "post", "showApp" };

// The e-mail is judged first, with the exact word "Error" ahead of the syntax check, then the
// phone by its length alone: "ab 12-34cd" has ten characters and passes, "012-345-6789" has twelve
// and does not. A good phone leads to the full sign-in whether or not a profile exists. After OK!
// in a phone dialog the profile decides, not the contact mode: a readable one is updated and just
// showApp runs, a missing one brings the full sign-in, and an unreadable one stops everything.
INSTANTIATE_TEST_SUITE_P(Table, SignInFlow,
    testing::Values(FlowCase { "Error before anything else", "Error", "0123456789", Profile::None, false, "New User?",
                        "OK!", {}, nullptr },
        FlowCase { "error is checked for syntax", "error", "0123456789", Profile::None, false, "Missing info!", "OK!",
            {}, nullptr },
        FlowCase { "empty e-mail", "", "0123456789", Profile::None, false, "Missing info!", "OK!", {}, nullptr },
        FlowCase { "no dot in the domain", "jane@localhost", "0123456789", Profile::None, false, "Missing info!", "OK!",
            {}, nullptr },
        FlowCase { "300 characters", k300, "0123456789", Profile::None, false, "Missing info!", "OK!", {}, nullptr },
        FlowCase { "a bad e-mail wins over a bad phone", "bad", "12", Profile::Present, true, "Missing info!", "OK!",
            {}, nullptr },
        FlowCase { "ten digits", "jane@example.com", "0123456789", Profile::None, false, {}, {}, kSignedIn, nullptr },
        FlowCase { "non-Latin letters", QStringLiteral("иван@пример.рф"), "0123456789", Profile::None, false, {}, {},
            kSignedIn, nullptr },
        FlowCase { "any ten characters", "jane@example.com", "ab 12-34cd", Profile::Present, true, {}, {}, kSignedIn,
            nullptr },
        FlowCase { "nine digits", "jane@example.com", "012345678", Profile::Present, true, "Invalid phone number!",
            "Cancel", {}, nullptr },
        FlowCase { "eleven digits, OK! stores them", "jane@example.com", "01234567890", Profile::Present, true,
            "Invalid phone number!", "OK!", { "showApp" }, "01234567890" },
        FlowCase { "dashes make twelve", "jane@example.com", "012-345-6789", Profile::Present, false,
            "Invalid phone number!", "OK!", { "showApp" }, "012-345-6789" },
        FlowCase { "empty phone, Cancel", "jane@example.com", "", Profile::Present, true, "Missing phone number",
            "Cancel", {}, nullptr },
        FlowCase { "empty phone, OK! saves without it", "new@example.com", "", Profile::Present, true,
            "Missing phone number", "OK!", { "showApp" }, "" },
        FlowCase { "unreadable profile, OK! changes nothing", "jane@example.com", "", Profile::Garbage, true,
            "Missing phone number", "OK!", {}, nullptr },
        // First run: no profile to update, so OK! signs in as "launch" does.
        FlowCase { "first run, empty phone, OK!", "jane@example.com", "", Profile::None, false, "Missing phone number",
            "OK!", kSignedIn, nullptr },
        FlowCase { "first run, wrong phone, OK!", "jane@example.com", "12345", Profile::None, false,
            "Invalid phone number!", "OK!", kSignedIn, nullptr }));

TEST(SignInPage, FailedProfileStopsBeforeTheScript)
{
    SignInHost host(Profile::None, false);
    host.makeFails = true;
    host.enter("jane@example.com", "0123456789");
    host.pressAction();
    // Neither post nor showApp may run once making the profile has failed.
    EXPECT_EQ(host.steps, QStringList { "make" });
    // The user is told why and can try again, instead of waiting on the indicator for ever.
    EXPECT_FALSE(host.page->isLoading());
    EXPECT_NE(host.page->findChild<QStackedWidget *>()->currentWidget()->objectName(), "loadingIndicator");
    auto *dialog = host.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Not registered");
    EXPECT_TRUE(dialog->text().contains("the profile is not a JSON object"));
}

// Enter, typed where the keyboard is in the dialog, presses its main button: "OK!", never
// "Cancel" before it.
TEST(SignInPage, EnterPressesTheDialogsMainButton)
{
    SignInHost host(Profile::Present, true);
    // Nine digits bring up the dialog with two buttons, where pressing the wrong one would make a
    // difference.
    host.enter("jane@example.com", "012345678");
    host.pressAction();
    shell::MessageDialog *dialog = host.dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->buttonTexts(), QStringList({ "Cancel", "OK!" }));
    // focusWidget() is null when no child has taken the focus; the key then goes to the dialog
    // itself. Sending the event directly avoids depending on which window the desktop has made
    // active.
    QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.dialog(), nullptr);
    EXPECT_EQ(host.steps, QStringList { "showApp" });
    // The raw text is searched, so this also expects one space after the colon in the written
    // JSON.
    EXPECT_TRUE(host.profileText().contains("\"phone_number\": \"012345678\""));
}

TEST(SignInPage, FieldsStartFromTheApiAndWhyWeCollectExplains)
{
    SignInHost host(Profile::Present, true);
    EXPECT_EQ(host.page->findChild<QLineEdit *>("emailField")->text(), "old@example.com");
    EXPECT_EQ(host.page->findChild<QLineEdit *>("emailField")->placeholderText(), "Enter valid Email Address");
    EXPECT_EQ(host.page->findChild<QLineEdit *>("phoneField")->text(), "5550001111");
    EXPECT_EQ(host.page->findChild<QLineEdit *>("phoneField")->placeholderText(), "Enter the 10 Digit Phone Number");
    EXPECT_EQ(host.page->findChild<QLineEdit *>("emailField")->echoMode(), QLineEdit::Normal);
    auto *back = host.page->findChild<QToolButton *>("backButton");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());

    host.page->findChild<QPushButton *>("whyButton")->click();
    auto *dialog = host.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(host.page->findChild<QPushButton *>("whyButton")->text(), "Why Do we collect this information?");
    EXPECT_EQ(dialog->windowTitle(), "Why We Collect");
    EXPECT_EQ(dialog->text(),
        "Please enter the email address you would like Zovrek to send notifications to in the event you experience a "
        "failure.  Email is required but sometimes gets sent to spam.  You can also optionally add your cell phone "
        "number to receive a text message in addition to an email.");
    EXPECT_EQ(dialog->buttonTexts(), QStringList { "OK!" });
    dialog->press("OK!");
    EXPECT_EQ(host.dialog(), nullptr);
    // Reading the explanation is not a sign-in: closing it must start none of the steps.
    EXPECT_TRUE(host.steps.isEmpty());
}

} // namespace

// What stands in the way of "launch" is said on the page before the user presses it, in one line.
TEST(MySignInPage, ALaunchProblemIsShownBeforeLaunch)
{
    const QString problem = QStringLiteral("Zovrek cannot write its data folder /x: it needs administrator rights.");
    SignInHost blocked(Profile::None, false, problem);
    auto *line = blocked.page->findChild<QLabel *>(QStringLiteral("launchProblem"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), problem);

    // With no problem the label must be absent altogether, not merely empty, so it takes up no
    // room on the page.
    SignInHost clear(Profile::None, false);
    EXPECT_EQ(clear.page->findChild<QLabel *>(QStringLiteral("launchProblem")), nullptr);
}
