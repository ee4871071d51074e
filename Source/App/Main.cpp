/*
 * Starts the program by giving Brevane::Application to JUCE's entry-point macro.
 */
#include "App/Application.h"

START_JUCE_APPLICATION (Brevane::Application)
