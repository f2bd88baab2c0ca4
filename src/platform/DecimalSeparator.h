#pragma once

// The system decimal separator of numbers in data files and in the value editor.
// Taken from the user's locale once at start-up without touching the process's
// C locale (Qt switches that); tests set it directly.
char DecimalSeparator();
void SetDecimalSeparator(char separator);
void InitDecimalSeparatorFromLocale();
