#include "toolkit/application.h"

#include "toolkit/form.h"
#include "toolkit/qt_support.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace toolkit {

void loadFrenchTranslation()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

Application::Application(int argc, char** argv, const std::vector<std::string>& icons)
    : m_argv{argc > 0 ? argv[0] : nullptr, nullptr}, m_app(std::make_unique<QApplication>(m_argc, m_argv.data()))
{
    QIcon icon;
    for (const std::string& picture : icons)
        icon.addFile(toQString(picture));
    QApplication::setWindowIcon(icon);
    loadFrenchTranslation();
}

Application::~Application() = default;

int Application::run(TForm& mainWindow)
{
    mainWindow.show();
    return QApplication::exec();
}

} // namespace toolkit
