package android.app;

import android.content.Context;
import com.survivalgame.sim.StandInPhone;

/** Stand-in of Android's Activity: its services are the stand-in phone's. */
public class Activity extends Context {
    @Override
    public Object getSystemService(String name) {
        return StandInPhone.call(this, "getSystemService", StandInPhone.arg(name),
                                 () -> StandInPhone.service(name));
    }
}
