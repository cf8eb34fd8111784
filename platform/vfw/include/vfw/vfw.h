/// @file
/// The capture window: creation, the messages a host sends it, its records and callback forms.
///
/// Message numbers, record layouts and error ids are the classic documented values, so that
/// byte offsets in the records are exactly the documented ones. Every message goes to the
/// window with SendMessageA on the thread that runs the message loop; a message a window
/// cannot carry out answers FALSE (0) and, where something failed, reports it to the error
/// callback (the @ref errors "error ids and their texts"). Per-window settings the classic
/// messages cannot carry (the source, the codec, the audio source) are in vfw/capture_ext.h.
#pragma once

#include "win/winapi.h"

#include <cstddef>
#include <cstdint>

/// @name Messages: the range
///@{

/// The capture window's messages are numbered from WM_USER; WM_CAP_START and WM_CAP_END bound them.
constexpr UINT WM_CAP_START = WM_USER;
///@}

/// @name Messages: callbacks and user data
///@{

/// Register the callbacks a capture window calls (lParam the function, 0 removes it; see the
/// callback forms below) and keep a value for the host. WM_CAP_GET_CAPSTREAMPTR answers 0: there is
/// no stream object to hand out.
constexpr UINT WM_CAP_GET_CAPSTREAMPTR = WM_CAP_START + 1;
constexpr UINT WM_CAP_SET_CALLBACK_ERROR = WM_CAP_START + 2;
constexpr UINT WM_CAP_SET_CALLBACK_STATUS = WM_CAP_START + 3;
constexpr UINT WM_CAP_SET_CALLBACK_YIELD = WM_CAP_START + 4;
constexpr UINT WM_CAP_SET_CALLBACK_FRAME = WM_CAP_START + 5;
constexpr UINT WM_CAP_SET_CALLBACK_VIDEOSTREAM = WM_CAP_START + 6;
constexpr UINT WM_CAP_SET_CALLBACK_WAVESTREAM = WM_CAP_START + 7;
constexpr UINT WM_CAP_GET_USER_DATA = WM_CAP_START + 8;
constexpr UINT WM_CAP_SET_USER_DATA = WM_CAP_START + 9;
///@}

/// @name Messages: the driver
///@{

/// Connect driver wParam (0, the bridge to the machine's video sources), disconnect it, read its
/// name and version (wParam the buffer's size, lParam the buffer) and its CAPDRIVERCAPS.
constexpr UINT WM_CAP_DRIVER_CONNECT = WM_CAP_START + 10;
constexpr UINT WM_CAP_DRIVER_DISCONNECT = WM_CAP_START + 11;
constexpr UINT WM_CAP_DRIVER_GET_NAME = WM_CAP_START + 12;
constexpr UINT WM_CAP_DRIVER_GET_VERSION = WM_CAP_START + 13;
constexpr UINT WM_CAP_DRIVER_GET_CAPS = WM_CAP_START + 14;
///@}

/// @name Messages: files
///@{

/// Name the capture file (lParam 8-bit text; DOS-style names map as the platform settings say) and
/// read the name back (wParam the buffer's size), set aside lParam bytes for it, save a copy of it
/// under the name lParam (an unfinished one repaired), save the current frame as a BMP file.
/// WM_CAP_FILE_SET_INFOCHUNK answers FALSE: capture files carry no info chunks.
constexpr UINT WM_CAP_FILE_SET_CAPTURE_FILE = WM_CAP_START + 20;
constexpr UINT WM_CAP_FILE_GET_CAPTURE_FILE = WM_CAP_START + 21;
constexpr UINT WM_CAP_FILE_ALLOCATE = WM_CAP_START + 22;
constexpr UINT WM_CAP_FILE_SAVEAS = WM_CAP_START + 23;
constexpr UINT WM_CAP_FILE_SET_INFOCHUNK = WM_CAP_START + 24;
constexpr UINT WM_CAP_FILE_SAVEDIB = WM_CAP_START + 25;
///@}

/// @name Messages: clipboard and audio format
///@{

/// Put the current frame on the clipboard (as a DIB and PNG image); set or read the audio format of
/// captures (lParam a WAVEFORMATEX or PCMWAVEFORMAT, wParam its size).
constexpr UINT WM_CAP_EDIT_COPY = WM_CAP_START + 30;
constexpr UINT WM_CAP_SET_AUDIOFORMAT = WM_CAP_START + 35;
constexpr UINT WM_CAP_GET_AUDIOFORMAT = WM_CAP_START + 36;
///@}

/// @name Messages: dialogs and video format
///@{

/// Open the driver's Video Format, Source, Display and Compression dialogs (modal: they return when
/// closed); read or set the video format as a BITMAPINFOHEADER (a size the source does not offer
/// moves it to the nearest it does, and SET answers FALSE).
constexpr UINT WM_CAP_DLG_VIDEOFORMAT = WM_CAP_START + 41;
constexpr UINT WM_CAP_DLG_VIDEOSOURCE = WM_CAP_START + 42;
constexpr UINT WM_CAP_DLG_VIDEODISPLAY = WM_CAP_START + 43;
constexpr UINT WM_CAP_GET_VIDEOFORMAT = WM_CAP_START + 44;
constexpr UINT WM_CAP_SET_VIDEOFORMAT = WM_CAP_START + 45;
constexpr UINT WM_CAP_DLG_VIDEOCOMPRESSION = WM_CAP_START + 46;
///@}

/// @name Messages: preview and status
///@{

/// Preview on or off (wParam), overlay (FALSE: none of the sources has one), the preview period in
/// ms (wParam), scaling to the window (wParam), the scroll position of an unscaled image (lParam a
/// POINT); read the CAPSTATUS record (wParam its size, lParam it).
constexpr UINT WM_CAP_SET_PREVIEW = WM_CAP_START + 50;
constexpr UINT WM_CAP_SET_OVERLAY = WM_CAP_START + 51;
constexpr UINT WM_CAP_SET_PREVIEWRATE = WM_CAP_START + 52;
constexpr UINT WM_CAP_SET_SCALE = WM_CAP_START + 53;
constexpr UINT WM_CAP_GET_STATUS = WM_CAP_START + 54;
constexpr UINT WM_CAP_SET_SCROLL = WM_CAP_START + 55;
///@}

/// @name Messages: capturing
///@{

/// Grab one frame (stopping the preview, or not); capture a sequence into the capture file, or to
/// the callbacks only, as the CAPTUREPARMS setup says (with fYield TRUE the message returns at once
/// and the capture runs on a worker thread); read or write that setup (wParam its size, lParam it);
/// stop a capture keeping what it has, or abort it. A window that is capturing answers a second
/// WM_CAP_SEQUENCE with FALSE and an error. The MCI messages answer FALSE: there are no MCI
/// devices.
constexpr UINT WM_CAP_GRAB_FRAME = WM_CAP_START + 60;
constexpr UINT WM_CAP_GRAB_FRAME_NOSTOP = WM_CAP_START + 61;
constexpr UINT WM_CAP_SEQUENCE = WM_CAP_START + 62;
constexpr UINT WM_CAP_SEQUENCE_NOFILE = WM_CAP_START + 63;
constexpr UINT WM_CAP_SET_SEQUENCE_SETUP = WM_CAP_START + 64;
constexpr UINT WM_CAP_GET_SEQUENCE_SETUP = WM_CAP_START + 65;
constexpr UINT WM_CAP_SET_MCI_DEVICE = WM_CAP_START + 66;
constexpr UINT WM_CAP_GET_MCI_DEVICE = WM_CAP_START + 67;
constexpr UINT WM_CAP_STOP = WM_CAP_START + 68;
constexpr UINT WM_CAP_ABORT = WM_CAP_START + 69;
///@}

/// @name Messages: single frames and palettes
///@{

/// Open the capture file for single frames, close it, append one frame a message; build the palette
/// of 8-bit formats from frames (wParam the frames, lParam the colours) or by hand.
/// WM_CAP_PAL_OPEN, WM_CAP_PAL_SAVE and WM_CAP_PAL_PASTE answer FALSE: palette files and pasted
/// palettes are not supported.
constexpr UINT WM_CAP_SINGLE_FRAME_OPEN = WM_CAP_START + 70;
constexpr UINT WM_CAP_SINGLE_FRAME_CLOSE = WM_CAP_START + 71;
constexpr UINT WM_CAP_SINGLE_FRAME = WM_CAP_START + 72;
constexpr UINT WM_CAP_PAL_OPEN = WM_CAP_START + 80;
constexpr UINT WM_CAP_PAL_SAVE = WM_CAP_START + 81;
constexpr UINT WM_CAP_PAL_PASTE = WM_CAP_START + 82;
constexpr UINT WM_CAP_PAL_AUTOCREATE = WM_CAP_START + 83;
constexpr UINT WM_CAP_PAL_MANUALCREATE = WM_CAP_START + 84;
///@}

/// The last capture-window message.
constexpr UINT WM_CAP_END = WM_CAP_PAL_MANUALCREATE;

/// The classic name of a capture message ("WM_CAP_SEQUENCE"), or "" for another message.
const char* CapMessageName(UINT msg);

#pragma pack(push, 1)
/// The sequence setup (WM_CAP_GET_SEQUENCE_SETUP, WM_CAP_SET_SEQUENCE_SETUP); the MCI and DOS-
/// memory fields are kept and not used.
struct CAPTUREPARMS {
    ///@{

    /// The fields in their documented order, names and sizes.
    DWORD dwRequestMicroSecPerFrame;
    BOOL fMakeUserHitOKToCapture;
    UINT wPercentDropForError;
    BOOL fYield;
    DWORD dwIndexSize;
    UINT wChunkGranularity;
    BOOL fUsingDOSMemory;
    UINT wNumVideoRequested;
    BOOL fCaptureAudio;
    UINT wNumAudioRequested;
    UINT vKeyAbort;
    BOOL fAbortLeftMouse;
    BOOL fAbortRightMouse;
    BOOL fLimitEnabled;
    UINT wTimeLimit;
    BOOL fMCIControl;
    BOOL fStepMCIDevice;
    DWORD dwMCIStartTime;
    DWORD dwMCIStopTime;
    BOOL fStepCaptureAt2x;
    UINT wStepCaptureAverageFrames;
    DWORD dwAudioBufferSize;
    BOOL fDisableWriteCache;
    UINT AVStreamMaster;
    ///@}
};

/// The status of a capture window (WM_CAP_GET_STATUS): image size, preview, and the counts of the
/// capture running or last run.
struct CAPSTATUS {
    ///@{

    /// The fields in their documented order, names and sizes.
    UINT uiImageWidth;
    UINT uiImageHeight;
    BOOL fLiveWindow;
    BOOL fOverlayWindow;
    BOOL fScale;
    POINT ptScroll;
    BOOL fUsingDefaultPalette;
    BOOL fAudioHardware;
    BOOL fCapFileExists;
    DWORD dwCurrentVideoFrame;
    DWORD dwCurrentVideoFramesDropped;
    DWORD dwCurrentWaveSamples;
    DWORD dwCurrentTimeElapsedMS;
    HPALETTE hPalCurrent;
    BOOL fCapturingNow;
    DWORD dwReturn;
    UINT wNumVideoAllocated;
    UINT wNumAudioAllocated;
    ///@}
};

/// What the connected driver has (WM_CAP_DRIVER_GET_CAPS).
struct CAPDRIVERCAPS {
    ///@{

    /// The fields in their documented order, names and sizes.
    UINT wDeviceIndex;
    BOOL fHasOverlay;
    BOOL fHasDlgVideoSource;
    BOOL fHasDlgVideoFormat;
    BOOL fHasDlgVideoDisplay;
    BOOL fCaptureInitialized;
    BOOL fDriverSuppliesPalettes;
    DWORD hVideoIn;
    DWORD hVideoOut;
    DWORD hVideoExtIn;
    DWORD hVideoExtOut;
    ///@}
};

/// The common head of an audio format.
struct WAVEFORMAT {
    ///@{

    /// The fields in their documented order, names and sizes.
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    ///@}
};

/// A PCM audio format (WM_CAP_SET_AUDIOFORMAT, WM_CAP_GET_AUDIOFORMAT).
struct PCMWAVEFORMAT {
    ///@{

    /// The fields in their documented order, names and sizes.
    WAVEFORMAT wf;
    WORD wBitsPerSample;
    ///@}
};

/// An audio format with the size of its extra bytes (WM_CAP_SET_AUDIOFORMAT,
/// WM_CAP_GET_AUDIOFORMAT).
struct WAVEFORMATEX {
    ///@{

    /// The fields in their documented order, names and sizes.
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
    ///@}
};

/// A video format (WM_CAP_GET_VIDEOFORMAT, WM_CAP_SET_VIDEOFORMAT) and a DIB's header: the frame
/// size, bits per pixel and compression (BI_RGB or a FOURCC).
struct BITMAPINFOHEADER {
    ///@{

    /// The fields in their documented order, names and sizes.
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
    ///@}
};
#pragma pack(pop)

static_assert(sizeof(CAPTUREPARMS) == 96);
static_assert(offsetof(CAPTUREPARMS, dwAudioBufferSize) == 84);
static_assert(sizeof(CAPSTATUS) == 76);
static_assert(offsetof(CAPSTATUS, dwCurrentTimeElapsedMS) == 52);
static_assert(sizeof(CAPDRIVERCAPS) == 44);
static_assert(sizeof(PCMWAVEFORMAT) == 16);
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(BITMAPINFOHEADER) == 40);

/// @name Format tags and stream masters
///@{

/// WAVEFORMAT::wFormatTag of PCM; BITMAPINFOHEADER::biCompression of uncompressed frames;
/// CAPTUREPARMS::AVStreamMaster values.
constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr DWORD BI_RGB = 0;
constexpr UINT AVSTREAMMASTER_AUDIO = 0;
constexpr UINT AVSTREAMMASTER_NONE = 1;
///@}

/// An integer as wide as a pointer. The headers of the frames and audio blocks handed to the
/// stream callbacks hold pointers, unlike the records above, and native ones (this is a 64-bit
/// build): their fields keep the classic order and natural alignment, not the 32-bit sizes.
using DWORD_PTR = std::uintptr_t;

/// A frame handed to the frame and video-stream callbacks.
struct VIDEOHDR {
    BYTE* lpData;            ///< the frame's data, to be read during the call only
    DWORD dwBufferLength;    ///< bytes at lpData
    DWORD dwBytesUsed;       ///< bytes of the frame (the same here)
    DWORD dwTimeCaptured;    ///< ms since the capture started (0 for frames outside a capture)
    DWORD_PTR dwUser;        ///< 0
    DWORD dwFlags;           ///< VHDR_DONE, and VHDR_KEYFRAME for a frame that stands alone
    DWORD_PTR dwReserved[4]; ///< 0
};

/// A block of audio handed to the wave-stream callback.
struct WAVEHDR {
    char* lpData;          ///< the block's PCM data, to be read during the call only
    DWORD dwBufferLength;  ///< bytes at lpData
    DWORD dwBytesRecorded; ///< bytes of audio (the same here)
    DWORD_PTR dwUser;      ///< 0
    DWORD dwFlags;         ///< WHDR_DONE
    DWORD dwLoops;         ///< 0
    WAVEHDR* lpNext;       ///< null
    DWORD_PTR reserved;    ///< 0
};

static_assert(offsetof(VIDEOHDR, dwBufferLength) == sizeof(void*));
static_assert(offsetof(WAVEHDR, dwBufferLength) == sizeof(void*));

/// @name Header flags
///@{

/// VIDEOHDR::dwFlags: the frame is complete; it decodes alone. WAVEHDR::dwFlags: the block is
/// complete.
constexpr DWORD VHDR_DONE = 0x1;
constexpr DWORD VHDR_KEYFRAME = 0x8;
constexpr DWORD WHDR_DONE = 0x1;
///@}

/// @name Callback forms
///@{

/// Callback forms. The error and status callbacks get the reporting window, the id and a text
/// that is valid for the duration of the call (null for none).
/// The frame callback (WM_CAP_SET_CALLBACK_FRAME) gets each frame GRAB_FRAME and
/// GRAB_FRAME_NOSTOP take and each new frame the preview shows, on the window's thread, as an
/// uncompressed DIB: 24-bit BGR rows, bottom row first, each padded to a multiple of 4 bytes
/// (a BMP file's pixel data). Its result is ignored.
///
/// The video-stream callback (WM_CAP_SET_CALLBACK_VIDEOSTREAM) gets each frame WM_CAP_SEQUENCE
/// and WM_CAP_SEQUENCE_NOFILE capture before it is written, as the capture stores it: DIB rows
/// as above for uncompressed capture and always for SEQUENCE_NOFILE, else the compressor's
/// output (VHDR_KEYFRAME marks the frames that decode alone). The wave-stream callback
/// (WM_CAP_SET_CALLBACK_WAVESTREAM) gets each block of audio captured, PCM in the capture's
/// audio format. Their results are ignored.
///
/// The yield callback (WM_CAP_SET_CALLBACK_YIELD) is called once for each frame captured;
/// returning FALSE ends the capture as WM_CAP_STOP does, keeping what was captured.
///
/// With fYield FALSE the stream and yield callbacks run on the window's thread, inside the
/// SEQUENCE message. With fYield TRUE they run on the capture's worker thread while the window
/// goes on handling messages, so they must not touch what that thread uses unguarded. From the
/// worker a callback may end the capture (the yield callback's FALSE, WM_CAP_STOP, WM_CAP_ABORT),
/// disconnect the driver (WM_CAP_DRIVER_DISCONNECT) or destroy the window (DestroyWindow): these
/// return TRUE at once and are done on the window's thread, the file finished as by WM_CAP_STOP.
/// Any other message sent to the window from there is refused: it returns FALSE and the error
/// callback gets IDS_CAP_RECORDING_ERROR, naming the message, on the window's thread.
///
/// Every SET_CALLBACK_* message returns FALSE while a streaming or single-frame capture runs
/// (the callback is left as it was) and TRUE otherwise; lParam 0 removes the callback.
using CAPERRORCALLBACKA = LRESULT (*)(HWND hwnd, int id, const char* text);
using CAPSTATUSCALLBACKA = LRESULT (*)(HWND hwnd, int id, const char* text);
using CAPVIDEOCALLBACK = LRESULT (*)(HWND hwnd, VIDEOHDR* header);
using CAPWAVECALLBACK = LRESULT (*)(HWND hwnd, WAVEHDR* header);
using CAPYIELDCALLBACK = LRESULT (*)(HWND hwnd);
///@}

/// @name Status ids
///@{

/// The ids the status callback gets, with a text, as a capture starts and ends and while it
/// builds a palette; IDS_CAP_STAT_FRAMESDROPPED comes to the error callback, as a warning.
constexpr int IDS_CAP_BEGIN = 300;
constexpr int IDS_CAP_END = 301;
constexpr int IDS_CAP_STAT_LIVE_MODE = 500;
constexpr int IDS_CAP_STAT_OVERLAY_MODE = 501;
constexpr int IDS_CAP_STAT_CAP_INIT = 502;
constexpr int IDS_CAP_STAT_CAP_FINI = 503;
constexpr int IDS_CAP_STAT_PALETTE_BUILD = 504;
constexpr int IDS_CAP_STAT_OPTPAL_BUILD = 505;
constexpr int IDS_CAP_STAT_I_FRAMES = 506;
constexpr int IDS_CAP_STAT_L_FRAMES = 507;
constexpr int IDS_CAP_STAT_CAP_L_FRAMES = 508;
constexpr int IDS_CAP_STAT_CAP_AUDIO = 509;
constexpr int IDS_CAP_STAT_VIDEOCURRENT = 510;
constexpr int IDS_CAP_STAT_VIDEOAUDIO = 511;
constexpr int IDS_CAP_STAT_VIDEOONLY = 512;
constexpr int IDS_CAP_STAT_FRAMESDROPPED = 513;
///@}

/// @name Error ids
///@{

/// The ids the error callback gets, with a text: the @ref errors "table of error ids" lists those
/// this system reports and their texts.
constexpr int IDS_CAP_INFO = 401;
constexpr int IDS_CAP_OUTOFMEM = 402;
constexpr int IDS_CAP_FILEEXISTS = 403;
constexpr int IDS_CAP_ERRORPALOPEN = 404;
constexpr int IDS_CAP_ERRORPALSAVE = 405;
constexpr int IDS_CAP_ERRORDIBSAVE = 406;
constexpr int IDS_CAP_DEFAVIEXT = 407;
constexpr int IDS_CAP_DEFPALEXT = 408;
constexpr int IDS_CAP_CANTOPEN = 409;
constexpr int IDS_CAP_SEQ_MSGSTART = 410;
constexpr int IDS_CAP_SEQ_MSGSTOP = 411;
constexpr int IDS_CAP_VIDEDITERR = 412;
constexpr int IDS_CAP_READONLYFILE = 413;
constexpr int IDS_CAP_WRITEERROR = 414;
constexpr int IDS_CAP_NODISKSPACE = 415;
constexpr int IDS_CAP_SETFILESIZE = 416;
constexpr int IDS_CAP_SAVEASPERCENT = 417;
constexpr int IDS_CAP_DRIVER_ERROR = 418;
constexpr int IDS_CAP_WAVE_OPEN_ERROR = 419;
constexpr int IDS_CAP_WAVE_ALLOC_ERROR = 420;
constexpr int IDS_CAP_WAVE_PREPARE_ERROR = 421;
constexpr int IDS_CAP_WAVE_ADD_ERROR = 422;
constexpr int IDS_CAP_WAVE_SIZE_ERROR = 423;
constexpr int IDS_CAP_VIDEO_OPEN_ERROR = 424;
constexpr int IDS_CAP_VIDEO_ALLOC_ERROR = 425;
constexpr int IDS_CAP_VIDEO_PREPARE_ERROR = 426;
constexpr int IDS_CAP_VIDEO_ADD_ERROR = 427;
constexpr int IDS_CAP_VIDEO_SIZE_ERROR = 428;
constexpr int IDS_CAP_FILE_OPEN_ERROR = 429;
constexpr int IDS_CAP_FILE_WRITE_ERROR = 430;
constexpr int IDS_CAP_RECORDING_ERROR = 431;
constexpr int IDS_CAP_RECORDING_ERROR2 = 432;
constexpr int IDS_CAP_AVI_INIT_ERROR = 433;
constexpr int IDS_CAP_NO_FRAME_CAP_ERROR = 434;
constexpr int IDS_CAP_NO_PALETTE_WARN = 435;
constexpr int IDS_CAP_MCI_CONTROL_ERROR = 436;
constexpr int IDS_CAP_MCI_CANT_STEP_ERROR = 437;
constexpr int IDS_CAP_NO_AUDIO_CAP_ERROR = 438;
constexpr int IDS_CAP_AVI_DRAWDIB_ERROR = 439;
constexpr int IDS_CAP_COMPRESSOR_ERROR = 440;
constexpr int IDS_CAP_AUDIO_DROP_ERROR = 441;
constexpr int IDS_CAP_AUDIO_DROP_COMPERROR = 442;
///@}

/// Creates a capture window (a child window when `style` has WS_CHILD). Returns 0 on failure.
HWND capCreateCaptureWindowA(const char* windowName, DWORD style, int x, int y, int width,
                             int height, HWND parent, int id);

/// Name and version of capture driver `index` (0-9). Truncates to the buffer sizes, always
/// terminates, skips a buffer of size 0. FALSE for an index that has no driver.
BOOL capGetDriverDescriptionA(UINT index, char* name, int cbName, char* version, int cbVersion);
