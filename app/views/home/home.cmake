# The home shell: the page view, the rail and bar, and the back handling.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/home)
target_sources(App PRIVATE
  views/home/home_shell_model.cpp
  views/home/home_shell_model.h
)
set_source_files_properties(views/home/HomePages.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(App QML_FILES
  views/home/AppSidebarContainer.qml
  views/home/BottomNavigationBar.qml
  views/home/HomeBackScopeContainer.qml
  views/home/HomePage.qml
  views/home/HomePageNavigator.qml
  views/home/HomePageView.qml
  views/home/HomePages.qml
  views/home/HomeToolsView.qml
  views/home/NavigationIcon.qml
  views/home/NavigationRail.qml
  views/home/PlaceholderPage.qml
  views/home/RailBusyBar.qml
)
