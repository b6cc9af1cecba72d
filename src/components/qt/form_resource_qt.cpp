// Form descriptions are Qt resources under :/forms, named after the class.
#include "components/FormResource.h"

#include <QFile>

std::optional<std::string> LoadFormResource(const std::string& className)
{
    QFile resource(QStringLiteral(":/forms/%1.json").arg(QString::fromStdString(className)));
    if (!resource.open(QIODevice::ReadOnly))
        return std::nullopt;
    return resource.readAll().toStdString();
}
