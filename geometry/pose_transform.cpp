#include "geometry/pose_transform.h"

void TransformPose(SCalcPoseMatrices& pose, const CMatrix3D& t) {
    pose.first = t * pose.first;
    if (!pose.second.IsEmpty()) {
        pose.second = t * pose.second;
    }
    for (CMatrix3D& m : pose.list) {
        m = t * m;
    }
    if (!pose.third.IsEmpty()) {
        pose.third = t * pose.third;
    }
}
