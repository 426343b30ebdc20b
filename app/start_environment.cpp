#include "app/start_environment.h"

#include <QGuiApplication>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

#include "app/instance_manager.h"
#include "platform/paths/own_folder.h"
#include "platform/shell/shell_open.h"
#include "services/own_environment.h"

CStartEnvironment::CStartEnvironment() : m_run({"zephra", true, CInstanceManager::kSocketPathBelowFolder}) {
    // The platform theme and style that follow the desktop read the user's files as they start.
    if (m_run.KeepsOnlyTheList()) {
        QGuiApplication::setDesktopSettingsAware(false);
    }
    // What the program starts gets this environment; a user's own X authority file is theirs to give.
    std::vector<std::string> launch;
    for (std::string& variable : own_environment::CurrentVariables()) {
        if (!m_run.KeepsOnlyTheList() && variable.rfind("XAUTHORITY=", 0) == 0) {
            if (m_run.UsersXAuthority()) {
                launch.push_back("XAUTHORITY=" + *m_run.UsersXAuthority());
            }
            continue;
        }
        launch.push_back(std::move(variable));
    }
    shell::SetLaunchEnvironment(std::move(launch));
}

void CStartEnvironment::AfterQtStarted() const {
    if (!m_run.KeepsOnlyTheList()) {
        return;
    }
    QStringList kept;
    for (const QString& folder : QIcon::themeSearchPaths()) {
        if (folder.startsWith(QLatin1Char(':')) || paths::WhyNotOwnPath(folder.toStdString()).empty()) {
            kept.append(folder);
        }
    }
    QIcon::setThemeSearchPaths(kept);
}
