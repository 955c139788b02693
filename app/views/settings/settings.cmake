# The settings and tools screens: the network rows (also shown by the
# dashboard's cards), the checks behind their dialogs and the pages.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/settings)
target_sources(App PRIVATE
  views/settings/added_rules_model.cpp
  views/settings/engine_settings.cpp
  views/settings/engine_settings.h
  views/settings/added_rules_model.h
  views/settings/network_rows_model.cpp
  views/settings/network_rows_model.h
  views/settings/port_settings.cpp
  views/settings/port_settings.h
  views/settings/rule_draft.cpp
  views/settings/rule_draft.h
  views/settings/scripts_controller.cpp
  views/settings/scripts_controller.h
  views/settings/setting_validators.cpp
  views/settings/setting_validators.h
  views/settings/settings_validator.cpp
  views/settings/settings_validator.h
  views/settings/setting_values.cpp
  views/settings/setting_values.h
)
set_source_files_properties(views/settings/SettingsWrites.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
qt_target_qml_sources(App QML_FILES
  views/settings/AddOrEditRuleDialog.qml
  views/settings/AddedRulesView.qml
  views/settings/AdvancedConfigView.qml
  views/settings/AutoSetSystemDnsItem.qml
  views/settings/BypassDomainItem.qml
  views/settings/ConfigView.qml
  views/settings/DnsListView.qml
  views/settings/DnsOptions.qml
  views/settings/DnsPage.qml
  views/settings/ExternalControllerItem.qml
  views/settings/FallbackFilterOptions.qml
  views/settings/GatedSwitchItem.qml
  views/settings/HostsItem.qml
  views/settings/ListSettingItem.qml
  views/settings/NameserverPolicyItem.qml
  views/settings/NetworkListView.qml
  views/settings/NetworkPage.qml
  views/settings/PortDialog.qml
  views/settings/PortItem.qml
  views/settings/RowDividers.qml
  views/settings/RuleItem.qml
  views/settings/SaveChangesDialog.qml
  views/settings/ScriptsView.qml
  views/settings/SettingRow.qml
  views/settings/SettingsList.qml
  views/settings/SettingsWrites.qml
  views/settings/SwitchSettingItem.qml
  views/settings/SystemProxyItem.qml
  views/settings/TUNItem.qml
  views/settings/TextSettingItem.qml
  views/settings/TunStackItem.qml
  views/settings/VPNItem.qml
  views/settings/VpnSystemProxyItem.qml
)
