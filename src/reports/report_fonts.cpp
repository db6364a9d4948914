#include "report_fonts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <fontconfig/fontconfig.h>
#include <mutex>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace reports {

namespace {

struct FontRegistry {
    std::mutex mutex;
    FcConfig *config = nullptr;
    PangoFontMap *fontMap = nullptr;
    // Fontconfig adds fonts by file name only, so asset bytes (possibly Qt resources) are
    // written here once for the life of the process.
    QTemporaryDir folder;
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
    if (!fonts.folder.isValid())
        return false;
    const QString fileName = fonts.folder.filePath(QString::fromLatin1(digest) + QStringLiteral(".ttf"));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const QByteArray native = QFile::encodeName(fileName);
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
