# Writes the driver's dialog resources as a C++ string from the resource text.
#   cmake -DIN=<resources/dialogs/vyrcli.dlg> -DOUT=<header> -P dialog_resources.cmake
# The header is rewritten only when its content changes.

cmake_minimum_required(VERSION 3.25)

if(NOT IN OR NOT OUT)
  message(FATAL_ERROR "dialog_resources.cmake needs -DIN and -DOUT")
endif()

file(READ ${IN} text)
string(FIND "${text}" ")VYRDLG\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN}: holds the delimiter )VYRDLG\"")
endif()

set(content "// Generated from resources/dialogs/vyrcli.dlg by cmake/dialog_resources.cmake.
#pragma once

// The driver's dialog resources (the text the user-interface shim reads).
inline constexpr char CLI_DIALOG_RESOURCES[] = R\"VYRDLG(${text})VYRDLG\";
")

if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUT} "${content}")
