#pragma once
// Per-sample steps of the channel passes, on plain arrays and numbers, so the file readers and
// the numeric helpers share them without the data model.

// out[i] for i = first..last becomes the mean of samples i - width .. i + width, indices
// clamped to 0..count - 1 (edge samples repeated). A window holding a NaN gives NaN (an
// infinity gives that infinity), and only the windows that hold it do. Width 0 copies.
// One pass with a running sum, so the cost does not grow with the width. count must be > 0;
// a negative width counts as 0.
void SmoothSamples(const double *samples, long long count, int width, long long first,
                   long long last, double *out);

// One step of the centre-line deviation: the deviation (metres) after one sample period at the
// previous sample's heading (degrees) and speed (km/h), against the reference heading. A log
// rate that is not positive gives NaN, as the distance per sample is unknown.
double CentreLineDeviationStep(double previousMetres, double headingDegrees, double speedKmh,
                               double deviationHeading, double logRate);
