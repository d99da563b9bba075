@@part
\cal,a=a+1
\ret
