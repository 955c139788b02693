# The support chat: the chat page with its composer, bubbles and attachment
# views, the image and video viewers, the file panels it uses and the
# unread badge. The video player streams through Qt Multimedia, from a
# library of its own beside App's that is loaded on the first video
# (media/media_playback.h): the media framework and the sound system it
# links are not loaded at start.
add_library(AppMedia MODULE views/support/media/media_playback_qt.cpp views/support/media/media_playback.h)
qel_target_defaults(AppMedia)
target_link_libraries(AppMedia PRIVATE Qt6::Multimedia)
set_target_properties(AppMedia PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  CXX_VISIBILITY_PRESET hidden)
add_dependencies(App AppMedia)
target_include_directories(App PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/views/support)
target_sources(App PRIVATE
  views/support/keyed_rows.h
  views/support/media/media_playback.cpp
  views/support/media/media_playback.h
  views/support/support_attachment_view_model.cpp
  views/support/support_attachment_view_model.h
  views/support/support_avatar_item.cpp
  views/support/support_avatar_item.h
  views/support/support_chat_page_model.cpp
  views/support/support_chat_page_model.h
  views/support/support_drafts_model.cpp
  views/support/support_drafts_model.h
  views/support/support_file_dialogs.cpp
  views/support/support_file_dialogs.h
  views/support/support_image_viewer_model.cpp
  views/support/support_image_viewer_model.h
  views/support/support_items.cpp
  views/support/support_items.h
  views/support/support_timeline_model.cpp
  views/support/support_timeline_model.h
  views/support/support_unread_state.cpp
  views/support/support_unread_state.h
  views/support/support_video_player_model.cpp
  views/support/support_video_player_model.h
)
qt_target_qml_sources(App QML_FILES
  views/support/SupportAttachmentRow.qml
  views/support/SupportAttachmentView.qml
  views/support/SupportAvatar.qml
  views/support/SupportBubbleBody.qml
  views/support/SupportBusyRing.qml
  views/support/SupportChatPage.qml
  views/support/SupportComposer.qml
  views/support/SupportDraftStrip.qml
  views/support/SupportDropOverlay.qml
  views/support/SupportEmptyState.qml
  views/support/SupportEndSessionMenu.qml
  views/support/SupportImageViewerPage.qml
  views/support/SupportLoginRequired.qml
  views/support/SupportMessageBubble.qml
  views/support/SupportMessageEditor.qml
  views/support/SupportMessageText.qml
  views/support/SupportNewMessagesButton.qml
  views/support/SupportOfflineStrip.qml
  views/support/SupportPendingActions.qml
  views/support/SupportPendingBubble.qml
  views/support/SupportSessionEndedDivider.qml
  views/support/SupportSystemMessage.qml
  views/support/SupportTimeLabel.qml
  views/support/SupportTimelineList.qml
  views/support/SupportUnreadBadge.qml
  views/support/SupportVideoPlayerPage.qml
)
