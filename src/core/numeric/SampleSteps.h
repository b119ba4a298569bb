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

// SmoothSamples for headings in degrees. A step of more than 180 degrees between two finite
// samples went through north (358 then 2 is 4 degrees on, not 356 back), as the grid
// interpolates it. A window that holds no such step gets SmoothSamples' mean, bit for bit; one
// that does gets the mean taken the short way round, in [0, 360).
void SmoothHeadings(const double *samples, long long count, int width, long long first,
                    long long last, double *out);

// The turn from heading `from` to heading `to`, in degrees, the short way round north: 2 from
// 359 to 1, -2 from 1 to 359 (the plain difference read 358 the other way round).
double HeadingStep(double from, double to);

// The mean of the finite headings among `count` samples, the short way round north as above:
// sum / n, in the order given, when no step goes through north; NaN when none is finite.
double MeanHeading(const double *samples, long long count);

// One step of the centre-line deviation: the deviation (metres) after one sample period at the
// previous sample's heading (degrees) and speed (km/h), against the reference heading. A log
// rate that is not positive gives NaN, as the distance per sample is unknown.
double CentreLineDeviationStep(double previousMetres, double headingDegrees, double speedKmh,
                               double deviationHeading, double logRate);
