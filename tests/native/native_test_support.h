// Temporary folders and fixture paths shared by the native tests.
#ifndef ZOVREK_NATIVE_TEST_SUPPORT_H
#define ZOVREK_NATIVE_TEST_SUPPORT_H

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace zovrek::native::test {

// ZOVREK_FIXTURES comes from the build and must be a string literal, as other tests join it to
// literals.
inline const std::filesystem::path fixtures = ZOVREK_FIXTURES;

// The nine real smartctl outputs, in file-name order.
inline const char *const realDriveFiles[] = {
    "hdd-seagate-st3000dm001-pending.json",
    "hdd-wdc-wd181kryz.json",
    "nvme-crucial-p2.json",
    "nvme-samsung-970evo-media-errors.json",
    "nvme-skhynix-pc300-exit4.json",
    "ssd-crucial-mx500.json",
    "ssd-intel-s4510.json",
    "ssd-kingston-sa400.json",
    "ssd-samsung-860evo.json",
};

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        // mkdtemp writes the real name over the six X's, so the pattern has to be a modifiable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "zovrek-native-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        m_path = pattern;
    }
    ~TemporaryFolder()
    {
        // The error_code overload keeps a failed removal from throwing, which would end the
        // process inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    const std::filesystem::path &path() const { return m_path; }

    void copy(const std::filesystem::path &from, const std::string &name) const
    {
        std::filesystem::copy_file(from, m_path / name, std::filesystem::copy_options::overwrite_existing);
    }

private:
    std::filesystem::path m_path;
};

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
public:
    // Only the pointer to the name is kept, so the name must outlive this object; a string literal
    // does.
    ScopedEnvironment(const char *name, const std::string &value)
        : m_name(name)
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        if (const char *old = std::getenv(name))
            m_old = old, m_hadOld = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        // The flag tells a variable that was set but empty from one that was not set at all.
        if (m_hadOld)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    std::string m_old;
    bool m_hadOld = false;
};

} // namespace zovrek::native::test

#endif
