# Precompiled headers for the heavy third-party headers, where many files of a target parse
# the same ones: Qt Widgets in the window libraries, and QtTest with Qt Widgets in the window
# tests. Each PCH is built once per build tree and reused by the targets of the same
# directory and flags. Files that need none of them (the test support) skip it.
#
# Boost.Asio/Beast get none: only three files of the server include them, so a PCH would cost
# more to build than it saves.
#
# ccache: scripts/build sets the sloppiness ccache needs to cache files compiled with a PCH;
# without it ccache compiles them uncached, which is still correct.
option(TAVLESRV_PCH "Precompile the heavy third-party headers" ON)
if(NOT TAVLESRV_PCH)
  return()
endif()

if(TARGET ui)
  target_precompile_headers(ui PRIVATE
    <QApplication> <QGuiApplication> <QWidget> <QLabel> <QLineEdit> <QCheckBox> <QPushButton>
    <QPainter> <QString> <QHBoxLayout> <QVBoxLayout>)
  foreach(library netwindows serverwindow printwindows toolwindows)
    if(TARGET ${library})
      target_precompile_headers(${library} REUSE_FROM ui)
    endif()
  endforeach()
endif()

# The window tests made by tests/ui itself: the same Qt modules and flags, one PCH for all of
# them. Qt Test defines the test's build folder, so the tests of tests/ui/tools (another
# folder, other definitions) cannot reuse it and go without.
# ServerViewQueueTest goes without: with the PCH, GCC 12 reports a false out-of-bounds copy
# inside std::string (inlined from a system header it then no longer recognises as one).
set(_tavlesrv_qt_tests
    QtScreenInfoTest TInputFormTest TJaNeiFormTest TDialogSizeableFormTest WindowLayoutTest
    TSelectWindowFormTest TfmHTTPServerMainTest EndSignalNotifierTest
    QrCodePictureTest TConfigFormTest TOppsettDialogTest TPrintSetupFormTest
    THttpDownloadFormTest TServerOppsettFormTest TFTPformTest TIPTestFormTest TfmSetupTest
    TSQLformTest)
if(TARGET TDialogFormTest)
  target_precompile_headers(TDialogFormTest PRIVATE
    <QtTest> <QApplication> <QWidget> <QLabel> <QLineEdit> <QCheckBox> <QPushButton>)
  foreach(test ${_tavlesrv_qt_tests})
    if(TARGET ${test})
      target_precompile_headers(${test} REUSE_FROM TDialogFormTest)
    endif()
  endforeach()
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/TempDir.cpp
    DIRECTORY ${CMAKE_SOURCE_DIR}/tests/ui PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endif()
