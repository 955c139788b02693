# The tools page and the pages it opens directly: the language choice, the
# theme page's colour grid, application settings and about.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/tools)
target_sources(App PRIVATE
  views/tools/about_info.cpp
  views/tools/about_info.h
  views/tools/application_settings.cpp
  views/tools/application_settings.h
  views/tools/language_choice.cpp
  views/tools/language_choice.h
  views/tools/primary_color_list.cpp
  views/tools/primary_color_list.h
  views/tools/theme_settings.cpp
  views/tools/theme_settings.h
)
qt_target_qml_sources(App QML_FILES
  views/tools/AboutView.qml
  views/tools/ApplicationSettingView.qml
  views/tools/ColorSection.qml
  views/tools/ItemCard.qml
  views/tools/PaletteDialog.qml
  views/tools/TextScaleSection.qml
  views/tools/ThemeView.qml
  views/tools/ToolsView.qml
)
