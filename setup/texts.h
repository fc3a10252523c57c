/*
** The setup tool's own texts in Shift_JIS (code page 932), as the bytes that the ANSI
** Windows functions receive. They are written as octal escapes so that the compiler's
** source and execution character sets cannot change them; each carries its reading.
** The dialog's texts live in setup.rc, which the resource compiler turns into UTF-16.
*/
#ifndef ONDREL_SETUP_TEXTS_H
#define ONDREL_SETUP_TEXTS_H

/* "Ondrelが起動中です。" LF "セットアップは、Ondrelを安全に終了させます。" */
#define SETUP_TEXT_HOSTRUNNING \
  "Ondrel\202\252\213N\223\256\222\206\202\305\202\267\201B\012" \
  "\203Z\203b\203g\203A\203b\203v\202\315\201AOndrel\202\360\210\300\221S\202\311\217I" \
  "\227\271\202\263\202\271\202\334\202\267\201B"

/* "設定ファイルを残しておきますか？" */
#define SETUP_TEXT_KEEPSETTINGS \
  "\220\335\222\350\203t\203@\203C\203\213\202\360\216c\202\265\202\304\202\250\202\253" \
  "\202\334\202\267\202\251\201H"

/* The message after OK that lists the shortcuts that were to be written but could not be:
** the head line, then per registration its item line and, each on a line of its own after
** a full-width space, the folders that refused it (or did not exist), then the hint. */
/* "次のショートカットを作成できませんでした。" */
#define SETUP_TEXT_NOTWRITTEN \
  "\216\237\202\314\203V\203\207\201[\203g\203J\203b\203g\202\360\215\354\220\254\202\305" \
  "\202\253\202\334\202\271\202\361\202\305\202\265\202\275\201B"

/* "フォルダーが存在し、書き込みが許可されているか確認してください。" */
#define SETUP_TEXT_NOTWRITTEN_HINT \
  "\203t\203H\203\213\203_\201[\202\252\221\266\215\335\202\265\201A\217\221\202\253\215\236" \
  "\202\335\202\252\213\226\211\302\202\263\202\352\202\304\202\242\202\351\202\251\212m" \
  "\224F\202\265\202\304\202\255\202\276\202\263\202\242\201B"

/* "・クイック起動バー（Ondrel.lnk）" */
#define SETUP_TEXT_ITEM_QUICKLAUNCH \
  "\201E\203N\203C\203b\203N\213N\223\256\203o\201[\201iOndrel.lnk\201j"

/* "・スタートアップ（Ondrel.lnk）" */
#define SETUP_TEXT_ITEM_STARTUP "\201E\203X\203^\201[\203g\203A\203b\203v\201iOndrel.lnk\201j"

/* "・各種マニュアル（開発者向け仕様書.lnk）" */
#define SETUP_TEXT_ITEM_MANUALS \
  "\201E\212e\216\355\203}\203j\203\205\203A\203\213\201i\212J\224\255\216\322\214\374" \
  "\202\257\216d\227l\217\221.lnk\201j"

/* "　" (a full-width space): the indent of a folder line */
#define SETUP_TEXT_FOLDERINDENT "\201@"

/* "設定": button 1 in setup mode */
#define SETUP_TEXT_SETUP "\220\335\222\350"

/* "アンインストール": button 1 in uninstall mode */
#define SETUP_TEXT_UNINSTALL "\203A\203\223\203C\203\223\203X\203g\201[\203\213"

/* "\開発者向け仕様書.lnk": the manuals shortcut in the program folder */
#define SETUP_NAME_MANUALSLINK \
  "\\\212J\224\255\216\322\214\374\202\257\216d\227l\217\221.lnk"

/* "\スタート メニュー\プログラム\スタートアップ" (full-width katakana, major version 5 or more) */
#define SETUP_NAME_STARTUP_WIDE \
  "\\\203X\203^\201[\203g \203\201\203j\203\205\201[\\\203v\203\215\203O\203\211\203\200" \
  "\\\203X\203^\201[\203g\203A\203b\203v"

/* "\ｽﾀｰﾄ ﾒﾆｭｰ\ﾌﾟﾛｸﾞﾗﾑ\ｽﾀｰﾄｱｯﾌﾟ" (half-width katakana, major version 4 or less) */
#define SETUP_NAME_STARTUP_NARROW \
  "\\\275\300\260\304 \322\306\255\260\\\314\337\333\270\336\327\321" \
  "\\\275\300\260\304\261\257\314\337"

#define SETUP_NAME_QUICKLAUNCH "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch"
#define SETUP_NAME_HOSTLINK "\\Ondrel.lnk"
#define SETUP_NAME_HOSTEXE "\\Ondrel.exe"
#define SETUP_NAME_MANUALS "\\DEV\\index.html"
#define SETUP_NAME_SETTINGS "\\Ondrel.ini"
#define SETUP_NAME_VIRTUALSTORE "\\VirtualStore"
#define SETUP_HOST_ICONARG "-icon"

#define SETUP_STORE_NAME "Ondrel"
#define SETUP_STORE_HWNDKEY "HWnd"

#endif
