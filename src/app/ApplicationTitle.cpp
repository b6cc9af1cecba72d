#include "app/ApplicationTitle.h"

#include <QString>

std::string ApplicationTitle(const std::string& programPath)
{
    constexpr qsizetype MaxTitleLength = 255;
    QString name = QString::fromStdString(programPath);
    name = name.mid(name.lastIndexOf(u'/') + 1);
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name.left(MaxTitleLength).toStdString();
}
