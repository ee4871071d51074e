#pragma once

// Everything the program uses of the audio engine.

#include "EditTimeRange.h"
#include "ClipPosition.h"
#include "EditItemID.h"
#include "ProjectItemID.h"
#include "VolumeFaderMaths.h"
#include "ValueTreeAllEventListener.h"
#include "BlockingFunction.h"

#include "PropertyStorage.h"
#include "ApplicationSettings.h"
#include "UIBehaviour.h"
#include "EngineBehaviour.h"
#include "TemporaryFileManager.h"
#include "ThreadPoolJobWithProgress.h"
#include "BackgroundJobManager.h"

#include "AudioFileFormatManager.h"
#include "AudioFile.h"
#include "AudioFileInfo.h"
#include "AudioFileManager.h"
#include "SmartThumbnail.h"
#include "RecordingThumbnailManager.h"

#include "PluginWindowState.h"
#include "Plugin.h"
#include "PluginManager.h"

#include "NullAudioIODevice.h"
#include "NullAudioIODeviceType.h"
#include "DeviceManager.h"

#include "Engine.h"
