/*
** Resource and control identifiers of the setup tool, shared by setup.rc and the code.
*/
#ifndef ONDREL_SETUP_RESOURCE_H
#define ONDREL_SETUP_RESOURCE_H

#define IDD_SETUP_DIALOG 102
#define IDR_MAINFRAME    128
#define IDB_SETUP        129

#define IDC_MANUALS      1000
#define IDC_UNINSTALL    1001
#define IDC_QUICKLAUNCH  1017
#define IDC_STARTUP      1018

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#endif
