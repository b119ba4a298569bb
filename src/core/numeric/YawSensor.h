#pragma once
// The yaw sensor's counts as degrees per second and g: one rule for the live stream, a file's
// raw sensor columns and the logger's RAM records, so the same count never reads two ways.
// A count is signed 16-bit; one above 32767 was read unsigned and stands for its negative.
// Fractions are dropped, as the sensor gives whole counts.

// count / 500 x 100 degrees per second, within +-100.
double RawYawDegrees(double count);
// The lateral acceleration, -(count / 500) x 2 g, within +-2.
double RawLatAccG(double count);
