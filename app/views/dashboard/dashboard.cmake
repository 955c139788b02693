# The dashboard: its layout, the start button and the cards.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/dashboard)
target_sources(App PRIVATE
  views/dashboard/core_status_model.cpp
  views/dashboard/core_status_model.h
  views/dashboard/dashboard_model.cpp
  views/dashboard/dashboard_model.h
  views/dashboard/memory_poller.cpp
  views/dashboard/memory_poller.h
  views/dashboard/proxy_browser_button_model.cpp
  views/dashboard/proxy_browser_button_model.h
  views/dashboard/start_button_model.cpp
  views/dashboard/start_button_model.h
  views/dashboard/status_card_models.cpp
  views/dashboard/status_card_models.h
  views/dashboard/switch_card_models.cpp
  views/dashboard/switch_card_models.h
)
set_source_files_properties(views/dashboard/CardColors.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(App QML_FILES
  views/dashboard/AddDashboardWidgetModal.qml
  views/dashboard/AddedContainer.qml
  views/dashboard/CardColors.qml
  views/dashboard/CoreStatusAction.qml
  views/dashboard/DashboardCard.qml
  views/dashboard/DashboardCardFrame.qml
  views/dashboard/DashboardEditGrid.qml
  views/dashboard/DashboardEntryCard.qml
  views/dashboard/DashboardGrid.qml
  views/dashboard/DashboardView.qml
  views/dashboard/ErrorButton.qml
  views/dashboard/IntranetIP.qml
  views/dashboard/LoginCta.qml
  views/dashboard/MemoryInfo.qml
  views/dashboard/NetworkDetection.qml
  views/dashboard/NetworkSpeed.qml
  views/dashboard/OutboundMode.qml
  views/dashboard/OutboundModeV2.qml
  views/dashboard/ProgressButton.qml
  views/dashboard/ProxyBrowserButton.qml
  views/dashboard/ProxyBrowserIcon.qml
  views/dashboard/QuickOptionCard.qml
  views/dashboard/StartButton.qml
  views/dashboard/StartStopButton.qml
  views/dashboard/SystemProxyButton.qml
  views/dashboard/SystemProxyOptionRows.qml
  views/dashboard/TUNButton.qml
  views/dashboard/TunOptionRows.qml
  views/dashboard/TrafficRow.qml
  views/dashboard/TrafficUsage.qml
  views/dashboard/VpnButton.qml
  views/dashboard/VpnOptionRows.qml
  RESOURCES
  views/dashboard/assets/browser_chrome.svg
  views/dashboard/assets/browser_edge.svg
)
