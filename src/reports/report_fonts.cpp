#include "report_fonts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <optional>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace reports {

namespace {

// Fontconfig and pango open a font by its file name only, and again whenever they need it,
// so asset bytes (possibly Qt resources) must be a file for the life of the process; yet
// nothing of a report may stay on disk, also when the process is killed.
#ifdef Q_OS_LINUX
// A file that lives in memory only: it goes with the process. Its descriptor stays open,
// so its name under /proc/self/fd stays valid.
std::optional<QString> fontFile(const QByteArray &bytes)
{
    const int descriptor = memfd_create("zovrek-report-font", MFD_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step
            = ::write(descriptor, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            ::close(descriptor);
            return std::nullopt;
        }
        written += step;
    }
    return QStringLiteral("/proc/self/fd/%1").arg(descriptor);
}
#else
// A temporary folder removed when the process ends normally.
std::optional<QString> fontFile(const QByteArray &bytes)
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/Zovrek-XXXXXX"));
    if (!folder.isValid())
        return std::nullopt;
    const QString fileName
        = folder.filePath(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())
            + QStringLiteral(".ttf"));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return std::nullopt;
    return fileName;
}
#endif

struct FontRegistry {
    std::mutex mutex;
    FcConfig *config = nullptr;
    PangoFontMap *fontMap = nullptr;
    QSet<QByteArray> registered;

    FontRegistry()
    {
        config = FcInitLoadConfigAndFonts();
        fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);
    }
};

FontRegistry &registry()
{
    static FontRegistry *const instance = new FontRegistry; // outlives every report
    return *instance;
}

bool registerFont(FontRegistry &fonts, const QByteArray &bytes)
{
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    if (fonts.registered.contains(digest))
        return true;
    const std::optional<QString> fileName = fontFile(bytes);
    if (!fileName)
        return false;
    const QByteArray native = QFile::encodeName(*fileName);
    if (!FcConfigAppFontAddFile(fonts.config, reinterpret_cast<const FcChar8 *>(native.constData())))
        return false;
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fonts.fontMap));
    fonts.registered.insert(digest);
    return true;
}

// Both faces of a family, or neither: a report never mixes a registered regular face
// with a substituted bold one.
bool registerFamily(const AssetLoader &assets, const QString &regularPath, const QString &boldPath)
{
    const std::optional<QByteArray> regular = assets ? assets(regularPath) : std::nullopt;
    const std::optional<QByteArray> bold = assets ? assets(boldPath) : std::nullopt;
    if (!regular || !bold || regular->isEmpty() || bold->isEmpty())
        return false;
    FontRegistry &fonts = registry();
    const std::lock_guard lock(fonts.mutex);
    return registerFont(fonts, *regular) && registerFont(fonts, *bold);
}

} // namespace

PangoFontMap *reportFontMap()
{
    return registry().fontMap;
}

QString helveticaFamily(const AssetLoader &assets)
{
    if (registerFamily(assets, QStringLiteral("assets/fonts/LiberationSans-Regular.ttf"),
            QStringLiteral("assets/fonts/LiberationSans-Bold.ttf")))
        return QStringLiteral("Liberation Sans");
    return QStringLiteral("Helvetica");
}

QString openSansFamily(const AssetLoader &assets)
{
    if (registerFamily(assets, QStringLiteral("assets/fonts/OpenSans-Regular.ttf"),
            QStringLiteral("assets/fonts/OpenSans-Bold.ttf")))
        return QStringLiteral("Open Sans");
    return helveticaFamily(assets);
}

} // namespace reports
