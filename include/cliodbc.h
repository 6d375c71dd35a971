/* Identifiers of the driver's dialog resources and their controls
   (resources/dialogs/vyrcli.dlg). */
#pragma once

/* Dialogs. */
#define IDD_CONNECT 1000       /* connect, with a list of databases */
#define IDD_CONNECTING 1001    /* the box shown while connecting */
#define IDD_CONNECT_FIXED 1002 /* connect to a database named in advance */

/* Controls of the connect dialogs. */
#define IDC_STATIC (-1)
#define IDC_CONNECTING_TEXT 101 /* text of the connecting box */
#define IDC_PASSWORD 1101
#define IDC_USERID 1102
#define IDC_MODE_GROUP 1001
#define IDC_DATABASE_LIST 1200
#define IDC_SHARE 1300
#define IDC_EXCLUSIVE 1301
#define IDC_DATABASE_NAME 1400 /* the fixed database name of dialog 1002 */

/* Strings of the dialog resources. */
#define IDS_NAME_TOO_LONG 2001 /* a text longer than its field: %s names the field */
#define IDS_FIELD_DATABASE 2002
#define IDS_FIELD_USERID 2003
#define IDS_FIELD_PASSWORD 2004
