// Command numbers of the menus, the toolbar and the accelerators. The menu
// actions carry them as their data and their ID_ names as their object names.
#pragma once

enum ViewerCommand : int {
    ID_WINDOW_CLOSE_ALL = 32771,
    ID_ZOOM_IN = 32773,
    ID_ZOOM_OUT = 32774,
    ID_ZAM_INFO = 32775,
    // Added beside the original commands: playback, the window chooser, quitting by
    // key, exporting.
    ID_PLAY_PAUSE = 32780,
    ID_PLAY_AGAIN = 32781,
    ID_STEP_FORWARD = 32782,
    ID_STEP_BACK = 32783,
    ID_FIRST_FRAME = 32784,
    ID_LAST_FRAME = 32785,
    ID_SPEED_SLOWER = 32786,
    ID_SPEED_FASTER = 32787,
    ID_SPEED_NORMAL = 32788,
    ID_WINDOW_MORE = 32789,
    ID_APP_QUIT = 32790,
    ID_FILE_EXPORT = 32791,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_MRU_FILE1 = 57616,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_WINDOW_NEW = 57648,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};
