/*
 * Joins the user's app data folder and the platform name, with a separator after each, and
 * computes the result only on the first call.
 */
#include "app/DataFolder.h"

#include "app/Texts.h"
#include "platform/Paths.h"

QString GetDataFolder()
{
    static QString s_strDataFolder;
    if (s_strDataFolder.isEmpty())
        s_strDataFolder = Paths::AppDataFolder() + u'/' + Texts::Text(Texts::PlatformName) + u'/';
    return s_strDataFolder;
}
