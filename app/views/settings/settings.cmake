# The settings screens; for now the network rows the dashboard's cards show.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/settings)
target_sources(App PRIVATE
  views/settings/network_rows_model.cpp
  views/settings/network_rows_model.h
)
qt_target_qml_sources(App QML_FILES
  views/settings/AutoSetSystemDnsItem.qml
  views/settings/BypassDomainItem.qml
  views/settings/GatedSwitchItem.qml
  views/settings/SystemProxyItem.qml
  views/settings/TUNItem.qml
  views/settings/TunStackItem.qml
  views/settings/VPNItem.qml
  views/settings/VpnSystemProxyItem.qml
)
