#pragma once

// Loads Qt's own Chinese texts (standard dialog buttons such as 是/否) into the
// application, once. Returns whether they are installed.
bool InstallChineseTranslations();
