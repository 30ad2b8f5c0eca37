#include "login/ChineseTranslations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
// Texts of the toolkit that its Chinese catalogue leaves in English: the type
// column of the file dialog ("Folder") among them.
class ToolkitTextGaps : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 || !sourceText)
            return {};
        static const QHash<QByteArray, QString> texts = {
            {"Folder", QStringLiteral("文件夹")}, {"Drive", QStringLiteral("驱动器")},
            {"File", QStringLiteral("文件")},     {"%1 File", QStringLiteral("%1 文件")},
            {"Alias", QStringLiteral("替身")},    {"Shortcut", QStringLiteral("快捷方式")},
            {"Unknown", QStringLiteral("未知")},
        };
        return texts.value(QByteArray(sourceText));
    }
};

// Where the toolkit's catalogue says another word than the client does: asked
// before the catalogue. Players know a file's size as 大小, not 体积.
class ClientWords : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "QFileSystemModel") == 0 && qstrcmp(sourceText, "Size") == 0)
            return QStringLiteral("大小");
        return {};
    }
};
} // namespace

bool InstallChineseTranslations()
{
    static bool s_installed = false;
    if (s_installed || !QCoreApplication::instance())
        return s_installed;
    QCoreApplication::installTranslator(new ToolkitTextGaps(QCoreApplication::instance()));
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    // Installed last, so asked first.
    QCoreApplication::installTranslator(new ClientWords(QCoreApplication::instance()));
    s_installed = true;
    return true;
}
