# The code editor page: the page and its find bar, with the highlighter,
# the line gutter, find, the imports and the context menu's entries.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pages/editor)
target_sources(App PRIVATE
  pages/editor/code_highlighter.cpp
  pages/editor/code_highlighter.h
  pages/editor/context_menu_controller_impl.cpp
  pages/editor/context_menu_controller_impl.h
  pages/editor/editor_imports.cpp
  pages/editor/editor_imports.h
  pages/editor/line_gutter.cpp
  pages/editor/line_gutter.h
  pages/editor/text_finder.cpp
  pages/editor/text_finder.h
)
qt_target_qml_sources(App QML_FILES
  pages/editor/EditorPage.qml
  pages/editor/FindPanel.qml
  pages/editor/FindToggle.qml
)
