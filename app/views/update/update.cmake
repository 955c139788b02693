# The update flow's dialogs in the running application: the host that puts
# the flow's messages and its progress dialog on the root's one-dialog
# queue, and their views.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/update)
target_sources(App PRIVATE
  views/update/update_dialog_host.cpp
  views/update/update_dialog_host.h
)
qt_target_qml_sources(App QML_FILES
  views/update/UpdateMessageDialog.qml
  views/update/UpdateProgressDialog.qml
)
