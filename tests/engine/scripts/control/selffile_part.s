@@inside
\cal,seen=seen+","+SelfFileName
\ret
