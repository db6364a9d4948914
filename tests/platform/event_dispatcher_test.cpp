/*
 * Sets QT_NO_GLIB to each starting state, asks for Qt's own event dispatcher, checks the variable
 * as Qt would read it, then calls for the old environment twice and expects the starting value
 * both times. The environment belongs to the whole process, so the fixture notes its value before
 * a test and puts it back afterwards.
 */
#include "platform/event_dispatcher.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <optional>

namespace {

constexpr char kVariable[] = "QT_NO_GLIB";

// Keeps unset apart from set but empty. qgetenv alone gives an empty array for both, and the
// "glib_asked_for" case would then pass even if the empty value had been removed.
std::optional<QByteArray> variable()
{
    if (!qEnvironmentVariableIsSet(kVariable))
        return std::nullopt;
    return qgetenv(kVariable);
}

struct ChoiceCase {
    const char *name;
    std::optional<QByteArray> users; // the environment the program was started in
    bool qtDispatcher; // what the application object made in between runs on
};

void PrintTo(const ChoiceCase &c, std::ostream *out)
{
    *out << c.name;
}

class EventDispatcherChoice : public ::testing::TestWithParam<ChoiceCase> {
protected:
    void SetUp() override { m_before = variable(); }
    void TearDown() override
    {
        if (m_before)
            qputenv(kVariable, *m_before);
        else
            qunsetenv(kVariable);
    }

private:
    std::optional<QByteArray> m_before;
};

TEST_P(EventDispatcherChoice, HoldsOnlyWhileTheApplicationIsMadeAndKeepsTheUsersChoice)
{
    const ChoiceCase &c = GetParam();
    if (c.users)
        qputenv(kVariable, *c.users);
    else
        qunsetenv(kVariable);

    platform::qtEventDispatcherFromNowOn();
    // Qt takes its own dispatcher when the variable is not empty.
    EXPECT_EQ(!qEnvironmentVariableIsEmpty(kVariable), c.qtDispatcher);
    platform::environmentAsItWas();
    EXPECT_EQ(variable(), c.users) << "the programs we start see the environment as it was";
    platform::environmentAsItWas(); // a second call changes nothing
    EXPECT_EQ(variable(), c.users);
}

INSTANTIATE_TEST_SUITE_P(Environments, EventDispatcherChoice,
    ::testing::Values(ChoiceCase { "unset", std::nullopt, true }, ChoiceCase { "set_by_the_user", "1", true },
        ChoiceCase { "glib_asked_for", "", false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
