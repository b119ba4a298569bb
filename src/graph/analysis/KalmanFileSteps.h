#pragma once
// The steps around the smoother that the Kalman filter window runs on the working run (slot 0)
// and the main run (slot 1): the headings of the standing ends before a filter run, and the
// resampling offered when an unfiltered run is saved.
class TGlobalVariables;

// Where the run stands still or has no heading yet, the heading is noise: the samples before
// the first moving sample with a heading take the heading five samples after it, those after
// the last such sample the heading five samples before it. Slot 0 only.
void FillEndHeadings(TGlobalVariables &model);

// What FillEndHeadings would write, for a reader that takes the filled headings without
// changing the run: samples 0..First read FirstHeading (none when First is -1), samples from
// Last on read LastHeading (none when Last is -1).
struct TEndHeadings {
    long long First = -1;
    double FirstHeading = 0.0;
    long long Last = -1;
    double LastHeading = 0.0;
    long long Stored = 0; // length of the heading array: nothing is written past it
    // Sample i's heading, `stored` being the run's own.
    double At(long long i, double stored) const;
};
TEndHeadings EndHeadingsOf(const TGlobalVariables &model);

// Before an unattended filter run of a PC log: the standstill at the end of the log is made
// exact (speeds after the last stop inside the final second become 0), the end headings are
// filled, and a quarter of a second of samples is added before the first and after the stop
// sample, continuing the speed's slope at each end from the end's position and heading, so the
// filter has settled when the real samples begin and end. Slot 0 only.
void PrepareLoggedFile(TGlobalVariables &model);

// The rates a run can be resampled to from its own: 100 Hz to 20 Hz, 20 Hz to 100 Hz or 5 Hz.
bool CanResample(double fromRate, int toRate);

// Writes slot 1 from slot `fromSlot` (0, the working copy, or 1, the main run itself) at
// `toRate` (see CanResample; false and nothing changed otherwise): up to 100 Hz each sample becomes
// five, with the time stepped by 0.01 s and the speed and heading interpolated towards the next
// sample (the heading the short way round north, and held next to a heading of 0, which is none);
// down, every fifth or fourth sample is kept from the first one whose time falls on the new period.
// Every channel the run holds follows its samples, but for the brake trigger: each press starts
// once, on the first new sample at or after the moment it was logged, with an event time that tells
// that moment at the new rate. The run time restarts from 0 at the new period, the "Log Rate (Hz)"
// comment line and the slot's rate say the new rate. The derived channels are left for a
// recalculation.
bool ResampleMainRun(TGlobalVariables &model, int toRate, int fromSlot = 0);
