#pragma once

class QString;

// The program's texts are Simplified Chinese, so the toolkit's and the engine's own texts are too,
// whatever the system locale says.

// The locale the program runs in: zh-CN.
QString ProgramLanguage();
// The page's Accept-Language, led by the program's language.
QString ProgramAcceptLanguage();

// Before the QApplication exists: the default locale, and the engine's own language (its menus,
// error and built-in pages). A --lang the user gave the engine wins.
void PrepareLanguage();

// Once the QApplication exists: Qt's own translations (its dialogs, the page's context menu).
// Returns false when they are not installed; the program then still runs, in part in English.
bool InstallToolkitTranslations();
