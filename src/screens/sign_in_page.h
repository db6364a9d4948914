#pragma once

#include "shell/app_bar.h"
#include "shell/window_effect.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

struct Api;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace screens {

// The steps the sign-in page runs, each on a fresh Startup. The two tasks are awaited one
// after the other; makeJsonFileAndFillin throws when the profile cannot be made or filled.
struct SignInServices {
    std::function<QCoro::Task<>()> makeJsonFileAndFillin;
    std::function<QCoro::Task<>()> postSignInStartup;
    // Opens a new page with the signed-in root on top of this one.
    std::function<void()> showSignedInApp;
    // Whether a profile exists; empty: the profile file's own test.
    std::function<bool()> profileExists;
    // What stands in the way of "launch" (the data folder cannot be written), shown in one
    // line above the button; empty: nothing.
    std::function<QString()> launchProblem;
};

// The page on which the user registers the computer (button "launch") or, in contact-options
// mode, changes the e-mail address or phone number (button "Save").
class MySignInPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kExampleEmail = QStringLiteral("jane.doe@example.com");

    MySignInPage(Api &api, shell::AppBarServices bar, SignInServices services, QWidget *parent = nullptr);

    bool contactMode() const { return m_contactMode; }
    bool isLoading() const { return m_isLoading; }
    QString email() const { return m_email; }
    QString phoneNumber() const { return m_phoneNumber; }
    const shell::WindowEffect &windowEffect() const { return m_effect; }

    // The action button: checks the entries and signs in.
    void signIn();
    // The problem dialogs: "Error", "email", "phone" (wrong length), "noPhone" (empty).
    void errorCode(const QString &code);
    void whyWeCollect();

private:
    QCoro::Task<> signInFlow();
    QCoro::Task<> completeSignIn();
    void phoneDialogAnswered(const QString &button);
    void updateProfile();
    void setLoading(bool loading);
    void setWindowEffect();

    Api &m_api;
    SignInServices m_services;
    QString m_email;
    QString m_phoneNumber;
    QString m_talmiraTag;
    bool m_contactMode;
    bool m_isLoading = false;
    shell::WindowEffect m_effect;
    QLineEdit *m_emailField;
    QLineEdit *m_phoneField;
    QStackedWidget *m_action;
};

} // namespace screens
