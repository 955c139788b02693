# The proxies page: the tab and list layouts, the proxy cards and their
# delay tests, the style sheet and the providers view.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/proxies)
target_sources(App PRIVATE
  views/proxies/card_states.cpp
  views/proxies/card_states.h
  views/proxies/delay_tester.cpp
  views/proxies/delay_tester.h
  views/proxies/delegate_slots.cpp
  views/proxies/delegate_slots.h
  views/proxies/providers_model.cpp
  views/proxies/providers_model.h
  views/proxies/proxies_enums.h
  views/proxies/proxies_layout.cpp
  views/proxies/proxies_layout.h
  views/proxies/proxies_list_model.cpp
  views/proxies/proxies_list_model.h
  views/proxies/proxies_page_model.cpp
  views/proxies/proxies_page_model.h
  views/proxies/proxies_style_choices.cpp
  views/proxies/proxies_style_choices.h
  views/proxies/proxies_tab_model.cpp
  views/proxies/proxies_tab_model.h
  views/proxies/proxy_card_roles.cpp
  views/proxies/proxy_card_roles.h
  views/proxies/proxy_group_model.cpp
  views/proxies/proxy_group_model.h
)
qt_target_qml_sources(App QML_FILES
  views/proxies/DelaySpinner.qml
  views/proxies/DelayTestButton.qml
  views/proxies/ProvidersView.qml
  views/proxies/ProviderItem.qml
  views/proxies/ProxiesListView.qml
  views/proxies/ProxiesSetting.qml
  views/proxies/ProxiesTabView.qml
  views/proxies/ProxiesView.qml
  views/proxies/ProxyCard.qml
  views/proxies/ProxyGroupHeader.qml
  views/proxies/ProxyGroupView.qml
  views/proxies/ProxyPinMark.qml
  views/proxies/ProxyTypeToolTip.qml
  views/proxies/TabStripHighlight.qml
)
